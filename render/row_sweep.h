#pragma once
// The far-to-near sweep over the grid: south passes, then north passes.

#include "engine/engine_state.h"

namespace kestal {

void DrawTerrain(Engine& engine);
void DrawNorthPass(Engine& engine);
void DrawSouthPass(Engine& engine);
// Columns either side of the viewpoint's column that the north pass sweeps in its rows south of the
// viewpoint (16.5 km of grid spacing).
int MarginColumns(const ViewSpec& view);

} // namespace kestal
