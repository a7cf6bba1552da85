/*
 * Samples terrain heights around a viewpoint into a square map, north at the top. MapTerrain runs
 * an engine of its own through options, data source and geodetic set-up, but draws no picture. It
 * then uses MapPlaceOf to turn each dot into a position, looks up the nearest grid node and reads
 * the nodes row by row. A failure comes back as text in map.problem.
 */
#include "engine/terrain_map.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "core/angles.h"
#include "core/height_columns.h"
#include "core/numbers.h"
#include "engine/data_source.h"
#include "engine/drawing.h"
#include "engine/engine_params.h"
#include "formats/kashmir_mesh.h"
#include "platform/screen_console.h"
#include "render/view_geometry.h"
#include "terrain/geodetic_setup.h"
#include "terrain/row_assembly.h"

namespace kestal {

namespace {

constexpr double kMetresPerDegree = 111320; // of latitude, and of longitude at the equator

} // namespace

// Dots count from the top left, and y grows southward. With size 5 the centre is dot 2; with size
// 4 it lies between dots, at 1.5. The cosine of the centre latitude serves the whole map: at 60
// degrees, a dot of 111.32 m spans 0.001 degrees of latitude and 0.002 of longitude.
void MapPlaceOf(const TerrainMap& map, double x, double y, double& latitude, double& longitude) {
    const double half = (map.size - 1) / 2.0;
    latitude = map.latitude + (half - y) * map.metresPerDot / kMetresPerDegree;
    longitude = map.longitude + (x - half) * map.metresPerDot / (kMetresPerDegree * std::cos(map.latitude * kPi / 180));
}

// The inverse of MapPlaceOf, and so it uses the centre's cosine rather than that of the given
// latitude; change both together. The result may be fractional or lie outside the map.
void MapDotOf(const TerrainMap& map, double latitude, double longitude, double& x, double& y) {
    const double half = (map.size - 1) / 2.0;
    y = half - (latitude - map.latitude) * kMetresPerDegree / map.metresPerDot;
    x = half + (longitude - map.longitude) * kMetresPerDegree * std::cos(map.latitude * kPi / 180) / map.metresPerDot;
}

TerrainMap MapTerrain(const EngineParams& params, int size, double radius) {
    TerrainMap map;
    ScreenConsole console;
    Engine engine;
    engine.console = &console;
    ClearMissingFiles(engine.missingFiles);
    engine.params = params;
    // Every file is read row by row as it is needed; nothing is kept open.
    engine.render.path = RenderPath::Straightforward;
    engine.stopRequested = 0;
    engine.runGoesOn = 1;
    Drawing drawing(engine);
    drawing.AllocateView();
    ClearKashmirIndex(engine.terrain.meshIndex);
    ParseEngineParams(engine);
    ResolveDataSource(engine);
    TerrainState& terrain = engine.terrain;
    drawing.AllocateRows();
    if (engine.runGoesOn == 0 || engine.settings.sourceKind == SourceKind::NoTerrain) {
        // Without terrain the reason is fixed text; otherwise it is the first line left on the
        // local console.
        map.problem = engine.settings.sourceKind == SourceKind::NoTerrain ? "地形のない場面です" : console.Line(1);
        return map;
    }
    GeodeticSetUp(engine);
    if (engine.runGoesOn == 0 || engine.stopRequested != 0) {
        // Takes the first console line that is not empty as the reason, with a fixed message when
        // there is none.
        for (int y = 1; y <= ScreenConsole::kLines && map.problem.empty(); ++y) map.problem = console.Line(y);
        if (map.problem.empty()) map.problem = "視点の位置がデータの範囲にありません";
        return map;
    }
    for (auto& column : terrain.meshFileStatus) column.fill(0);

    const ViewSpec& view = *engine.view;
    // At least 2 dots a side, which also keeps the division below away from zero. A radius of
    // 10000 m at size 200 gives 100 m per dot.
    map.size = std::max(size, 2);
    map.metresPerDot = 2 * radius / map.size;
    map.latitude = view.latitude * 180 / kPi;
    map.longitude = view.longitude * 180 / kPi;
    map.latitudeShift = view.latitudeShift * 180 / kPi;
    map.longitudeShift = view.longitudeShift * 180 / kPi;
    map.seaLevel = engine.settings.seaLevel;
    // NaN marks a dot without a height, whether it falls outside the grid or on a node without
    // data.
    map.heights.assign(static_cast<std::size_t>(map.size) * static_cast<std::size_t>(map.size),
                       std::numeric_limits<float>::quiet_NaN());

    // The grid node of each dot, gathered by grid row so that each row is assembled once.
    std::map<int, std::vector<std::pair<std::size_t, int>>> byRow; // row -> (dot, column)
    const int columns = GridColumnCount(terrain);
    for (int y = 0; y < map.size; ++y) {
        for (int x = 0; x < map.size; ++x) {
            double latitude = 0, longitude = 0, row = 0, column = 0;
            MapPlaceOf(map, x, y, latitude, longitude);
            GridPositionOf(engine, latitude * kPi / 180, longitude * kPi / 180, row, column);
            const int r = NearestInt(row), c = NearestInt(column);
            // Valid rows run from 0 to T - 1 and columns from 0 to columns - 1; other dots keep
            // their NaN.
            if (r < 0 || r >= terrain.T || c < 0 || c >= columns) continue;
            // Several dots can share one node when the map is finer than the grid, so each is
            // listed. At size 200, x 5 and y 3 give dot 605.
            byRow[r].emplace_back(
                static_cast<std::size_t>(y) * static_cast<std::size_t>(map.size) + static_cast<std::size_t>(x), c);
        }
    }
    HeightRow& heights = *terrain.nearRow;
    const float noData = NoDataHeight(engine.settings.seaLevel);
    for (const auto& [r, dots] : byRow) {
        // Each call refills the same row buffer, so its heights must be copied out before the next
        // row.
        AssembleRow(engine, r, heights);
        for (const auto& [dot, c] : dots) {
            const float height = Column(heights, c);
            // Two marks stand for missing data, one derived from the sea level and one constant;
            // neither may enter the map as a height.
            if (height != noData && height != kNoData) map.heights[dot] = height;
        }
    }
    return map;
}

} // namespace kestal
