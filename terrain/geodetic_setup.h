#pragma once
// Placing the viewpoint on the grid and on the Earth.

#include "core/engine_state.h"

namespace kestal {

void GeodeticSetUp(Engine& engine);
// Writes the range message and sets stopRequested when the viewpoint lies outside the data.
void CheckViewpointRange(Engine& engine, double latitudeDegrees, double longitudeDegrees);
void SetViewpointFrame(ViewSpec& view);
// A DD.MMSS number (degrees, then two digits each of minutes and seconds) in decimal degrees.
double DegreesFromSexagesimal(double x);

} // namespace kestal
