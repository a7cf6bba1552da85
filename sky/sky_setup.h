#pragma once
// The sky of the hour: paints every picture row, fills the sky tables and the sun's light.

#include "core/engine_state.h"

namespace kestal {

// Reads engine.settings (mode, turbidity, date) and engine.view (eye, view direction); writes every
// allocated row of engine.picture, the sky colour of each row and the light on the terrain into
// engine.sky and, with a date (sunOption 1), the sun, moon, planets and stars into the picture.
// Does nothing without a view.
void SetUpSky(Engine& engine);

} // namespace kestal
