#pragma once
// Placing the viewpoint on the grid and on the Earth.

#include "core/engine_state.h"

namespace kestal {

// Places the viewpoint on the grid and on the Earth. Reads the options' view and source from
// engine.view and engine.settings (latitudeValue and longitudeValue are turned from DD.MMSS into
// decimal degrees), writes the grid description and the viewpoint's row into engine.terrain and the
// eye's height and frame into engine.view. Stops early, returning false, when the viewpoint lies
// outside the data (the range message is written and stopRequested set), when a stop was asked
// for, or when the Kashmir data file cannot be opened (runGoesOn becomes 0). Returns true when the
// eye is placed and the run report may be printed.
bool GeodeticSetUp(Engine& engine);
// Writes the range message and sets stopRequested when the viewpoint lies outside the data.
void CheckViewpointRange(Engine& engine, double latitudeDegrees, double longitudeDegrees);
void SetViewpointFrame(ViewSpec& view);
// After the eye is placed: an eye below the ground sees only the ground's inside. The picture is
// still drawn, but a console line and the outcome's warning (for standard error) say where the eye
// and the ground stand.
void WarnOfAnEyeBelowTheGround(EngineConsole* console, const ViewSpec& view, double groundHeight,
                               PictureOutcome& outcome);
// A DD.MMSS number (degrees, then two digits each of minutes and seconds) in decimal degrees.
double DegreesFromSexagesimal(double x);

} // namespace kestal
