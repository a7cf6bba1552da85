// Places on the drawing's grid and back: GridPositionOf undoes GridPlace on the 250 m, the 50 m and
// the 30-second grids, at the nodes and between them, and the nodes lie where the sweep's samples
// put them. The near ground finds the eye's place on the grid this way and samples its pieces there.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/view_geometry.h"
#include "tests/render_scene.h"

namespace kestal {
namespace {

struct GridCase {
    const char* what;
    SourceKind source;
    int L;       // the grid's first column code (mesh grids)
    int dcwFile; // the DCW file (30-second grid)
    double step; // degrees of latitude between two rows
};

constexpr GridCase kGrids[] = {
    {"250 m", SourceKind::Gsi, 37, 0, 1.0 / 480},
    {"50 m", SourceKind::Mesh50, 37, 0, 1.0 / 2400},
    {"30 seconds", SourceKind::Usgs, 0, 5, 1.0 / 120},
};

void SetUpGrid(Engine& engine, const GridCase& grid) {
    render_test::SceneOptions options;
    options.source = SourceKind::NoTerrain;
    render_test::SetUpScene(engine, options, "");
    engine.settings.sourceKind = grid.source;
    engine.terrain.L = grid.L;
    engine.terrain.dcwFileIndex = grid.dcwFile;
}

TEST(GridPlace, GridPositionOfGivesTheRowAndColumnBack) {
    for (const GridCase& grid : kGrids) {
        Engine engine;
        SetUpGrid(engine, grid);
        for (const double row : {0.0, 1.0, 17.25, 480.5, 1279.999, 4567.0})
            for (const double column : {0.0, 0.5, 3.0, 319.75, 1600.0, 6399.5}) {
                double latitude = 0, longitude = 0, backRow = 0, backColumn = 0;
                GridPlace(engine, row, column, latitude, longitude);
                GridPositionOf(engine, latitude / 180 * kPi, longitude / 180 * kPi, backRow, backColumn);
                const std::string where =
                    std::string(grid.what) + ", row " + std::to_string(row) + ", column " + std::to_string(column);
                EXPECT_NEAR(backRow, row, 1e-7) << where;
                EXPECT_NEAR(backColumn, column, 1e-7) << where;
                // One row is one grid step of latitude.
                double northLatitude = 0, unused = 0;
                GridPlace(engine, row + 1, column, northLatitude, unused);
                EXPECT_NEAR(northLatitude - latitude, grid.step, 1e-12) << where;
            }
    }
}

// A node's place is where the sweep samples it.
TEST(GridPlace, TheNodesLieWhereTheSweepSamplesThem) {
    for (const GridCase& grid : kGrids) {
        Engine engine;
        SetUpGrid(engine, grid);
        engine.view->passFlag = 0;
        for (const int row : {0, 5, 640, 1279})
            for (const int column : {0, 7, 320, 1599}) {
                TerrainSample sample;
                SampleNode(engine, row, column, 100.0, sample);
                double latitude = 0, longitude = 0;
                GridPlace(engine, row, column, latitude, longitude);
                const std::string where =
                    std::string(grid.what) + ", node " + std::to_string(row) + "/" + std::to_string(column);
                EXPECT_NEAR(sample.latitude, latitude / 180 * kPi, 1e-12) << where;
                EXPECT_NEAR(sample.longitude, longitude / 180 * kPi, 1e-12) << where;
            }
    }
}

} // namespace
} // namespace kestal
