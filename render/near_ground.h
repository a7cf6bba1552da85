#pragma once
// The ground within a few grid steps of the viewer is drawn as a surface of its own rather than as
// the sweep's quads: seen from close by, one quad spans much of the picture and its corners lie in
// very different directions (the viewpoint's own node can be behind the eye), so the quads round
// the viewpoint's node are cut into small pieces whose heights are interpolated bilinearly between
// the nodes. The pieces are finest at the eye and grow with the distance from it. Each pass draws
// the half of this ground on its side of the eye's parallel, after all its farther quads: a straight
// line from the eye leaves the square only once, so nothing outside it can hide the ground inside.

#include <array>
#include <cstdint>
#include <vector>

#include "core/engine_state.h"

namespace kestal {

constexpr int kNearSteps = 5; // grid steps either side of the viewpoint's node

struct NearGround {
    int firstRow = 0, firstColumn = 0, size = 2 * kNearSteps + 1; // the square of nodes held
    int lastColumn = 0;                                           // the last column of the grid
    std::vector<double> heights;                      // size x size, rows from firstRow, columns from firstColumn
    std::vector<std::array<std::uint8_t, 3>> colours; // LANDSAT only: red, green, blue of each node
    std::vector<char> held;                           // rows read so far
};

NearGround StartNearGround(const TerrainState& terrain, int columns);

// Places along one grid axis from low to high: every node, the eye's own place (always, exactly
// eye), and pieces that grow with the distance from the eye, none shorter than half of finest
// but where a node lies next to the eye.
std::vector<double> PiecesAlong(double eye, int low, int high, double finest);

// Keeps the part of grid row r (heights and, for LANDSAT, colours) that lies in the square.
void KeepRow(NearGround& ground, const HeightRow& heights, const std::vector<std::uint8_t>& rowColours, int r,
             bool colours);

// Keeps the part of grid row r (just read into the near row) that lies in the square.
void KeepNearRow(NearGround& ground, const TerrainState& terrain, int r, bool colours);

// Whether the quad spanning grid rows rowLow..rowHigh and columns columnLow..columnHigh lies in the
// square, where the near ground is drawn instead.
bool InNearGround(const TerrainState& terrain, int rowLow, int rowHigh, int columnLow, int columnHigh);

// Draws the pass's half of the near ground: north of the eye's parallel in the north pass, south
// of it in the south pass, far pieces first and, on each piece row, from the sides toward the eye's
// meridian; on the pass's threads.
void DrawNearGround(Engine& engine, const NearGround& ground, bool north, int threads);

} // namespace kestal
