#pragma once
// Painting the terrain surface: each quad of four samples as two Gouraud-shaded triangles, the
// curtain below a quad edge close to the viewer, and the dot writer of the painting modes.

#include "core/band_canvas.h"
#include "core/engine_state.h"

namespace kestal {

// Paints the quad of column c (the column of FR and NR) over what the canvas already holds, its
// slopes from the height rows given (none: the terrain's far and near rows).
void FillQuad(const Engine& engine, BandCanvas& canvas, int c, const DrawnSample& FL, const DrawnSample& FR,
              const DrawnSample& NL, const DrawnSample& NR, QuadRows rows = {});
// Slopes of a quad's corners, as the colours take them before the shade depth: the rise of the
// ground toward the east over one grid step, metres.
struct CornerSlopes {
    double FL, FR, NL, NR;
};
// The slopes at the left and right corners (heights hLeft, hRight) of quad column c along a height
// row of N columns: half the rise over the columns either side of each corner, or the quad's own
// rise at the grid's edges. The two passes take a quad's neighbours differently (a south-pass
// quad spans columns c and c + 1).
struct EdgeSlopes {
    double left, right;
};
EdgeSlopes SlopesAlong(const HeightRow& row, int c, int N, bool southPass, double hLeft, double hRight, float seaLevel);
// Paints a quad whose corner slopes are known, cut at the pass's +-90 degrees near the viewer when
// sideLimited is set; FillQuad works out the slopes from the sweep's height rows and calls it.
void PaintQuad(const Engine& engine, BandCanvas& canvas, const DrawnSample& FL, const DrawnSample& FR,
               const DrawnSample& NL, const DrawnSample& NR, const CornerSlopes& slopes, bool sideLimited);
// Whether PaintQuad leaves a quad out before it looks at its slopes: the quad does not reach the
// picture, or its dots all lie outside the band.
bool PaintQuadMisses(const EngineSettings& settings, const BandCanvas& canvas, const DrawnSample& FL,
                     const DrawnSample& FR, const DrawnSample& NL, const DrawnSample& NR);
// Paints every dot below the edge from A (its left end) to B in the colours of the edge, its
// slopes from the near height row given (none: the terrain's near row).
void DrawCurtain(const Engine& engine, BandCanvas& canvas, int c, const DrawnSample& A, const DrawnSample& B,
                 QuadRows rows = {});
// Whether a quad is a flat lake surface that the height data alone would show as land.
bool IsLakeSurface(const DrawnSample& FL, const DrawnSample& FR, const DrawnSample& NL, const DrawnSample& NR);

} // namespace kestal
