#pragma once
// The colour of one terrain sample: ground colour by scene and height, relief shading, sunlight
// and aerial perspective toward the sky colour of the sample's picture row.

#include "engine/engine_state.h"

namespace kestal {

struct TerrainRgb {
    int red = 0, green = 0, blue = 0; // 0..255
};

// landsat: the scene is LANDSAT; water: the sample's height is at or below the sea level; lake:
// the quad is a recognised lake surface. slope: east-west slope over the shade depth; row: the
// sample's picture row (held to 0..649). Reads the draw mode, scene, snow line and the sky tables.
TerrainRgb TerrainColour(const EngineSettings& settings, const SkyTables& sky, bool landsat, bool water,
                         bool lake, const TerrainSample& sample, double slope, double turbidity, int row);

} // namespace kestal
