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

} // namespace kestal
