// The map around the viewpoint: heights from the drawing's own data files and row assembly, north
// up, the places the data do not cover without a height.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/terrain_map.h"
#include "terrain/gsi_mesh.h"
#include "tests/fixtures/format_writers.h"
#include "tests/fixtures/temp_folder.h"

namespace kestal {
namespace {

// A plain at 400 m with a summit of 3000 m at 35.7 N 138.55 E; one mesh of 250 m data (5338).
double Summit(double latitude, double longitude) {
    const double north = (latitude - 35.7) * 111000, east = (longitude - 138.55) * 90000;
    return 400 + 2600 * std::exp(-(north * north + east * east) / (3000.0 * 3000.0));
}

float HeightAt(const TerrainMap& map, double latitude, double longitude) {
    double x = 0, y = 0;
    MapDotOf(map, latitude, longitude, x, y);
    const int column = static_cast<int>(std::lround(x)), row = static_cast<int>(std::lround(y));
    if (column < 0 || row < 0 || column >= map.size || row >= map.size) return -1;
    return map.heights[static_cast<std::size_t>(row * map.size + column)];
}

TEST(TerrainMap, HoldsTheHeightsOfTheDataAroundTheViewpoint) {
    fixtures::TempFolder folder;
    fixtures::WriteSemFile(folder.Path(), 53, 38,
                           GsiMeshForm(53, 38) == 2 ? fixtures::MeshForm::Full : fixtures::MeshForm::Compact, Summit);
    EngineParams params;
    const char* slots[] = {"AUTO", "/B35.3500", "/L138.3000", "/C10", "/P40", "/O0"};
    for (std::size_t i = 0; i < std::size(slots); ++i) params.slot[i + 1] = slots[i];
    params.dataFolder = folder.Path();
    const TerrainMap map = MapTerrain(params, 300, 45000);
    ASSERT_TRUE(map.problem.empty()) << map.problem;
    ASSERT_EQ(map.size, 300);
    EXPECT_NEAR(map.metresPerDot, 300, 1e-9);
    EXPECT_NEAR(map.latitude, 35 + 35 / 60.0, 1e-6); // the viewpoint at the centre
    EXPECT_NEAR(map.longitude, 138.5, 1e-6);

    struct Place {
        const char* what;
        double latitude, longitude, height;
    };
    const Place places[] = {
        {"the summit", 35.7, 138.55, 3000},
        {"the plain", 35.5, 138.3, 400},
        {"the summit's flank", 35.7 + 2500 / 111000.0, 138.55, Summit(35.7 + 2500 / 111000.0, 138.55)},
    };
    for (const Place& p : places) {
        // A map dot spans 300 m; the summit's top is the grid node's nearest the dot.
        const float height = HeightAt(map, p.latitude, p.longitude);
        EXPECT_NEAR(height, p.height, 0.08 * (p.height - 400) + 5) << p.what;
    }
    // South of 35°20' the data end (the mesh 5238 is not there): no height.
    EXPECT_TRUE(std::isnan(HeightAt(map, 35.3, 138.5)));
    // A dot and its place agree both ways.
    double latitude = 0, longitude = 0, x = 0, y = 0;
    MapPlaceOf(map, 17, 250, latitude, longitude);
    MapDotOf(map, latitude, longitude, x, y);
    EXPECT_NEAR(x, 17, 1e-9);
    EXPECT_NEAR(y, 250, 1e-9);
}

TEST(TerrainMap, AViewpointOutsideTheDataGivesNoMapButItsReason) {
    EngineParams params;
    params.slot[1] = "AUTO";
    params.slot[2] = "/B80.0000";
    const TerrainMap map = MapTerrain(params, 100, 10000);
    EXPECT_EQ(map.size, 0);
    EXPECT_NE(map.problem.find("経緯度の指定値が範囲を超えています"), std::string::npos) << map.problem;
}

} // namespace
} // namespace kestal
