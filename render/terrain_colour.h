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
TerrainSample::Transmission AirTransmission(const EngineSettings& settings, double turbidity, double distance);

// landsat: the scene is LANDSAT; water: the sample's height is at or below the sea level; lake:
// the quad is a recognised lake surface. slope: east-west slope over the shade depth; row: the
// sample's picture row (held to 0..649). A sample whose transmission is known brings it along
// (worked out with the drawing's turbidity); otherwise it is worked out here. Reads the draw mode, scene, snow line and the sky tables.
TerrainRgb TerrainColour(const EngineSettings& settings, const SkyTables& sky, bool landsat, bool water,
                         bool lake, const TerrainSample& sample, double slope, double turbidity, int row);

} // namespace kestal
