#pragma once
// The far-to-near sweep over the grid: south passes, then north passes.

#include "engine/engine_state.h"

namespace kestal {

void DrawTerrain(Engine& engine);
void DrawNorthPass(Engine& engine);
void DrawSouthPass(Engine& engine);

} // namespace kestal
