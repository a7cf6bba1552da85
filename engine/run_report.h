#pragma once
// The report of the view, printed once the viewpoint is placed on the terrain.

#include "core/engine_state.h"

namespace kestal {

// The view as the set-up placed it: the eye above the ground (groundHeight, metres above sea level)
// and above sea level, its grid place and position, the view's angles, the picture's size and the
// air.
void PrintRunReport(EngineConsole& console, const ViewSpec& view, const EngineSettings& settings, double groundHeight);

} // namespace kestal
