#pragma once
// What a dot of a finished picture shows: its direction, and for a dot of ground the ground point
// itself, found from the drawing's own depth plane and projection (the point at the drawn
// distance that projects onto the dot), not from a second model of the view.

#include <optional>

#include "core/engine_state.h"

namespace kestal {

struct DotReading {
    double azimuth = 0;   // degrees from north through east, 0 to 360
    double elevation = 0; // degrees above the eye's horizon, refraction included
    bool ground = false;  // the dot shows ground; the fields below are set only then
    double latitude = 0;  // decimal degrees, north positive, on the datum of the viewpoint's options
    double longitude = 0; // decimal degrees, east positive, likewise
    double height = 0;    // metres above sea level
    double distance = 0;  // metres, straight line from the eye
};

// The dot at x dots from the left edge and y dots from the top edge (dot centres are whole
// numbers); nothing outside the picture.
std::optional<DotReading> ReadDot(const DrawingSight& sight, double x, double y);

} // namespace kestal
