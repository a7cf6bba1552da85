#pragma once
// The sky of the hour: paints every picture row, fills the sky tables and the sun's light.

#include "core/engine_state.h"

namespace kestal {

void SetUpSky(Engine& engine);

} // namespace kestal
