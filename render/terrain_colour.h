#pragma once
// The colour of one terrain sample: ground colour by scene and height, relief shading, sunlight
// and aerial perspective toward the sky colour of the sample's picture row.

#include "core/engine_state.h"

namespace kestal {

struct TerrainRgb {
    int red = 0, green = 0, blue = 0; // 0..255
};

// What the air lets through over distance metres (blue, green, red; 1 in clear air, turbidity 0 or
// less), for the drawing's colour mode.
DrawnSample::Transmission AirTransmission(const EngineSettings& settings, double turbidity, double distance);

// What kind of ground a sample is.
struct GroundKind {
    bool landsat = false; // the scene is LANDSAT: the sample brings its own colour
    bool water = false;   // the sample's height is at or below the sea level
    bool lake = false;    // the quad is a recognised lake surface
};

// slope: east-west slope over the shade depth; row: the sample's picture row (held to 0..649).
// Reads the draw mode, scene, snow line and the sky tables.
TerrainRgb TerrainColour(const EngineSettings& settings, const SkyTables& sky, const GroundKind& ground,
                         const DrawnSample& sample, double slope, double turbidity, int row);

} // namespace kestal
