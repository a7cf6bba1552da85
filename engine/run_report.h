#pragma once
// The report of the view, printed once the viewpoint is placed on the terrain.

#include "core/engine_state.h"

namespace kestal {

void PrintRunReport(Engine& engine);

} // namespace kestal
