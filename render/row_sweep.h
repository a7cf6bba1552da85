#pragma once
// The far-to-near sweep over the grid: south passes, then north passes.

#include "core/engine_state.h"

namespace kestal {

// Reads the grid (engine.terrain, its rows through the row assembly), the eye (engine.view), the
// picture settings and engine.sky; draws the terrain into engine.picture (and its depth plane when
// kept), sweeping each pass from the farthest row to the nearest, and records the passes drawn in
// engine.render.passes. Stops between rows once a stop is requested.
void DrawTerrain(Engine& engine);
void DrawNorthPass(Engine& engine);
void DrawSouthPass(Engine& engine);
// Columns either side of the viewpoint's column that the north pass sweeps in its rows south of the
// viewpoint (16.5 km of grid spacing).
int MarginColumns(const ViewSpec& view);
// Whether the quad of column c (the south pass's quads span columns c and c + 1) is cut at the
// azimuths +-90 degrees of its pass when it lies near the viewer. The north pass sweeps its rows
// south of the viewpoint only within the margin columns, so a south-pass quad reaching beyond them
// is drawn whole: cut, its part beyond the seam would be drawn by neither pass (a notch at the
// centre of a view facing east or west).
bool CutAtTheSeam(const Engine& engine, int c);

} // namespace kestal
