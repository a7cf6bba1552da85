#pragma once
// A map of the terrain around the viewpoint, read from the same data files and through the same
// row assembly as a drawing with the same options: one height per map dot, north up.

#include <string>
#include <vector>

#include "core/engine_state.h"

namespace kestal {

struct TerrainMap {
    int size = 0;            // dots each way
    double metresPerDot = 0; // on the ground, both ways
    double latitude = 0;     // the viewpoint, at the map's centre: decimal degrees on the data's grid
    double longitude = 0;
    double latitudeShift = 0; // degrees that carry the data's grid onto WGS84
    double longitudeShift = 0;
    double seaLevel = 0;        // metres: heights at or below it are sea
    std::vector<float> heights; // size * size, row 0 at the top; NaN where the data hold none
    std::string problem;        // why there is no map (the engine's message), empty when there is one
};

// The map of size x size dots reaching radius metres from the viewpoint of the options.
TerrainMap MapTerrain(const EngineParams& params, int size, double radius);

// A map dot (x from the left, y from the top, centres whole) and the place it shows (decimal
// degrees on the data's grid), each way.
void MapPlaceOf(const TerrainMap& map, double x, double y, double& latitude, double& longitude);
void MapDotOf(const TerrainMap& map, double latitude, double longitude, double& x, double& y);

} // namespace kestal
