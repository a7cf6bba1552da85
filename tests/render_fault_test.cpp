// The row sweep over small data with a far farthest distance: rows beyond the data and beyond the
// sea's horizon are not read, and the picture is the one the plain sweep over every row draws.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/screen_console.h"
#include "render/pass_plan.h"
#include "render/row_sweep.h"
#include "tests/render_scene.h"

namespace kestal {
namespace {

using render_test::SceneOptions;

// Hills and valleys over one first-level mesh (5339: 35 20' to 36 N, 139 to 140 E), with sea
// (heights below 0) in its south-western part.
double SmallLand(double latitude, double longitude) {
    return 700 + 600 * std::sin(latitude * 40) * std::cos(longitude * 31) - 900 * (35.7 - latitude) * (140 - longitude);
}

struct SweepCase {
    double latitude, bearing, pictureAngle, eyeHeight;
    DrawMode mode;
    float seaLevel;
    const char* what;
};

// Farthest rows beyond the data and the sea's horizon used to be read and drawn whatever the data,
// so the drawing time grew with the farthest distance alone. They only ever held sea covered by the
// nearer sea, so the bounded sweep draws the very same picture.
TEST(RowSweepBeyondTheData, DrawsThePictureOfThePlainSweep) {
    render_test::ScratchFolder folder("beyond-data");
    render_test::WriteSemTerrain(folder.Path(), 35.4, 35.9, 139.1, 139.9, SmallLand);
    const SweepCase cases[] = {
        {35.3, 180, 60, 10, DrawMode::Colour, -0.0005f, "at sea south of the data, facing the open sea"},
        {35.3, 0, 60, 10, DrawMode::Colour, -0.0005f, "at sea south of the data, facing it"},
        {36.05, 180, 60, 10, DrawMode::Colour, -0.0005f, "at sea north of the data, facing it"},
        {36.05, 90, 90, 300, DrawMode::Monochrome, -0.0005f, "facing east: a south and a north pass"},
        {35.3, 0, 360, 10, DrawMode::LineDrawing, -0.0005f, "all round, line drawing"},
        {36.05, 0, 360, 20, DrawMode::Colour, -0.0005f, "all round, colour"},
        {35.3, 200, 120, 50, DrawMode::Colour, 100.0f, "a raised sea level"},
    };
    ScreenConsole console;
    for (const SweepCase& c : cases) {
        SceneOptions options;
        options.latitude = c.latitude;
        options.longitude = 139.5;
        options.farthest = 80000;
        options.W = 160;
        options.H = 60;
        options.bearing = c.bearing;
        options.pictureAngle = c.pictureAngle;
        options.eyeHeight = c.eyeHeight;
        options.mode = c.mode;
        options.seaLevel = c.seaLevel;
        options.turbidity = 1;
        auto bounded = std::make_unique<Engine>(), plain = std::make_unique<Engine>();
        for (Engine* engine : {bounded.get(), plain.get()}) {
            render_test::SetUpScene(*engine, options, folder.Path());
            engine->console = &console;
        }
        plain->terrain.sweepEveryRow = true;
        DrawTerrain(*bounded);
        DrawTerrain(*plain);
        int differing = 0;
        for (int y = 0; y < options.H; ++y)
            for (int x = 0; x < options.W; ++x) {
                const auto r = static_cast<std::size_t>(y), col = static_cast<std::size_t>(x);
                if (bounded->picture.red[r][col] != plain->picture.red[r][col] ||
                    bounded->picture.green[r][col] != plain->picture.green[r][col] ||
                    bounded->picture.blue[r][col] != plain->picture.blue[r][col])
                    ++differing;
            }
        EXPECT_EQ(differing, 0) << c.what;
    }
}

// With no sea horizon (the eye at or below the sea, or a refraction of 1 or more) the rows to a
// farthest distance of 5000 km used to be swept one by one, beyond the data as well (20 s for a
// picture of 64 x 32 dots): the data's own extent bounds them in every case.
TEST(RowSweepBeyondTheData, IsBoundedByTheDataWhenTheSeaHasNoHorizon) {
    struct Case {
        float eyeHeight, seaLevel;
        double refraction;
        const char* what;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.133, "the eye on the sea"},
        {-1.0f, 0.0f, 0.133, "the eye below the sea"},
        {50.0f, 100.0f, 0.133, "the sea raised above the eye"},
        {10.0f, 0.0f, 1.0, "refraction as strong as the curvature"},
        {10.0f, 0.0f, 1.5, "stronger"},
    };
    for (const Case& c : cases) {
        Engine engine;
        engine.view = std::make_unique<ViewSpec>();
        engine.view->height = c.eyeHeight;
        engine.view->refractionCoefficient = c.refraction;
        engine.view->farthestDistance = 5.0e6;
        engine.settings.seaLevel = c.seaLevel;
        const double dataRows = 200;
        EXPECT_EQ(PassRows(engine, Grid::Mesh250, dataRows, 1.0e6), dataRows + 1) << c.what;
    }
    // With a horizon the sweep still reaches it beyond the data.
    Engine above;
    above.view = std::make_unique<ViewSpec>();
    above.view->height = 1000;
    above.view->farthestDistance = 5.0e6;
    const double horizonRows = PassRows(above, Grid::Mesh250, 200, 1.0e6);
    EXPECT_GT(horizonRows, 201);
    EXPECT_LT(horizonRows, 5000);
}

} // namespace
} // namespace kestal
