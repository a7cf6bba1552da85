// The ground next to the viewer, drawn from fixture terrain: a steep slope right in front of the
// eye fills the picture, wide views over a basin have ground in their bottom corners and where the
// passes meet, and views facing east and west across a ridge have no holes at their centre. Where the real elevation
// data lie beside the project, views close to the ground in every direction are checked for holes too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "render/near_ground.h"
#include "render/row_sweep.h"
#include "tests/render_scene.h"

namespace kestal {
namespace {

using render_test::Radians;
using render_test::SceneOptions;

constexpr double kViewLatitude = 35.9, kViewLongitude = 138.5;

// Metres north and east of the viewpoint.
double NorthOf(double latitude) { return (latitude - kViewLatitude) * 111000; }
double EastOf(double latitude, double longitude) {
    return (longitude - kViewLongitude) * 111320 * std::cos(Radians(latitude));
}

// Ground rising northward at 40 % (about 22 degrees) through the viewpoint.
double Slope(double latitude, double) { return 500 + 0.4 * NorthOf(latitude); }

// A round basin: 50 m higher every kilometre squared from its floor at the viewpoint.
double Basin(double latitude, double longitude) {
    double r = std::hypot(NorthOf(latitude), EastOf(latitude, longitude)) / 1000;
    return 100 + 50 * r * r;
}

// Ground rising eastward and westward from the viewpoint toward ridges 3 km away, with a gentle
// swell along the meridian, so that the quads seen at the picture's centre lie turned in it.
double Valley(double latitude, double longitude) {
    double east = std::abs(EastOf(latitude, longitude)), north = NorthOf(latitude);
    double rise = east < 3000 ? 0.12 * east : 360 - 0.12 * (east - 3000);
    return 200 + std::max(rise, 0.0) + 20 * std::sin(north / 700);
}

// The eye's place is always one of the pieces' places: an eye a hair beyond a node (every whole or
// half minute of longitude on the 30" grid) used to be merged away, and the drawing then read
// past the end of the pieces' columns.
TEST(NearGroundPieces, AlwaysHoldTheEyesOwnPlace) {
    struct Case {
        double eye;
        int low, high;
        double finest;
        const char* what;
    };
    const Case cases[] = {
        {3.0, -2, 8, 0.002, "the eye on a node"},
        {3.0 + 1e-12, -2, 8, 0.002, "a hair beyond a node"},
        {3.0 - 1e-12, -2, 8, 0.002, "a hair before a node"},
        {3.0 + 0.0009, -2, 8, 0.002, "within half of the finest piece beyond a node"},
        {3.0 - 0.0009, -2, 8, 0.002, "within half of the finest piece before a node"},
        {3.37, -2, 8, 0.002, "between nodes"},
        {-2.0 + 1e-12, -2, 8, 0.06, "next to the first node, coarse pieces"},
        {8.0 - 1e-12, -2, 8, 0.06, "next to the last node"},
    };
    for (const Case& c : cases) {
        const std::vector<double> places = PiecesAlong(c.eye, c.low, c.high, c.finest);
        EXPECT_EQ(std::count(places.begin(), places.end(), c.eye), 1) << c.what;
        EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << c.what;
        EXPECT_LT(std::abs(places.front() - c.low), c.finest / 2) << c.what << ": the pieces reach the first node";
        EXPECT_LT(std::abs(places.back() - c.high), c.finest / 2) << c.what << ": and the last";
    }
}

class NearGroundTest : public ::testing::Test {
protected:
    static SceneOptions Options(double bearing) {
        SceneOptions options;
        options.latitude = kViewLatitude;
        options.longitude = kViewLongitude;
        options.bearing = bearing;
        options.eyeHeight = 2;
        options.centreElevation = -5;
        options.farthest = 20000;
        return options;
    }
    static void Draw(Engine& engine, const SceneOptions& options, const std::string& folder) {
        render_test::SetUpScene(engine, options, folder);
        DrawTerrain(engine);
    }
};

TEST_F(NearGroundTest, SteepSlopeInFrontOfTheEyeFillsThePicture) {
    render_test::ScratchFolder folder("slope");
    render_test::WriteSemTerrain(folder.Path(), 35.8, 36.0, 138.4, 138.6, Slope);
    for (DrawMode mode : {DrawMode::Colour, DrawMode::Monochrome}) {
        // Uphill the ground rises above the picture's top everywhere: every dot is ground.
        SceneOptions options = Options(0);
        options.mode = mode;
        Engine engine;
        Draw(engine, options, folder.Path());
        EXPECT_EQ(render_test::SkyDotsInRows(engine, 0, options.H - 1), 0) << "mode " << int(mode);
    }
}

TEST_F(NearGroundTest, WideViewsOverABasinHaveGroundInTheirBottomCorners) {
    render_test::ScratchFolder folder("basin");
    render_test::WriteSemTerrain(folder.Path(), 35.7, 36.1, 138.3, 138.7, Basin);
    struct Case {
        double bearing, angle;
    };
    for (const Case& c : {Case{0, 220}, Case{0, 360}, Case{90, 270}, Case{200, 300}}) {
        SceneOptions options = Options(c.bearing);
        options.pictureAngle = c.angle;
        options.W = 1280;
        options.H = 300;
        Engine engine;
        Draw(engine, options, folder.Path());
        // The lower third of the picture lies well below the horizon: all of it is ground.
        EXPECT_EQ(render_test::SkyDotsInRows(engine, 0, options.H / 3), 0)
            << "bearing " << c.bearing << ", angle " << c.angle;
        EXPECT_EQ(render_test::SkyDotsBelowTerrain(engine), 0) << "bearing " << c.bearing << ", angle " << c.angle;
    }
}

TEST_F(NearGroundTest, ViewsAcrossARidgeFacingEastOrWestHaveNoHoles) {
    render_test::ScratchFolder folder("valley");
    render_test::WriteSemTerrain(folder.Path(), 35.8, 36.0, 138.4, 138.6, Valley);
    for (double bearing : {90.0, 270.0}) {
        for (double eyeHeight : {2.0, 30.0}) {
            SceneOptions options = Options(bearing);
            options.eyeHeight = eyeHeight;
            options.W = 1280;
            options.H = 400;
            options.pictureAngle = 40;
            options.centreElevation = 3; // the ridges stay below the picture's top
            Engine engine;
            Draw(engine, options, folder.Path());
            EXPECT_EQ(render_test::SkyDotsBelowTerrain(engine), 0) << "bearing " << bearing << ", eye " << eyeHeight;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Real terrain: Mt Fuji's 50 m mesh beside the project.

std::string RealMeshFolder() {
    const std::filesystem::path folder =
        std::filesystem::path(KESTAL_SOURCE_DIR) / ".." / "shared" / "realdem" / "gsi50";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return {};
    return std::filesystem::weakly_canonical(folder, error).string();
}

TEST(RealNearGround, ViewsCloseToTheGroundHaveNoHoles) {
    const std::string folder = RealMeshFolder();
    if (folder.empty()) GTEST_SKIP() << "no real elevation data beside the project";
    struct Place {
        const char* what;
        double latitude, longitude, centreElevation;
    };
    // Decimal degrees on the data's datum: the crater rim and a steep slope south of the summit.
    const Place places[] = {{"crater rim", 35 + 21 / 60.0 + 38 / 3600.0, 138 + 43 / 60.0 + 39 / 3600.0, -3},
                            {"slope", 35.3, 138 + 44 / 60.0, -5}};
    struct View {
        double bearing, angle;
    };
    const View views[] = {{0, 60}, {90, 60}, {180, 60}, {270, 60}, {0, 360}};
    for (const Place& place : places) {
        for (const View& view : views) {
            SceneOptions options;
            options.source = SourceKind::Mesh50;
            options.latitude = place.latitude;
            options.longitude = place.longitude;
            options.eyeHeight = 2;
            options.bearing = view.bearing;
            options.pictureAngle = view.angle;
            options.centreElevation = place.centreElevation;
            options.farthest = 30000;
            options.W = 640;
            options.H = 240;
            Engine engine;
            render_test::SetUpScene(engine, options, folder);
            DrawTerrain(engine);
            // A dot or two may still open where two far surfaces' straight edges meet on the
            // skyline; a hole in the near ground opens hundreds.
            EXPECT_LE(render_test::SkyDotsBelowTerrain(engine), 4)
                << place.what << ", bearing " << view.bearing << ", angle " << view.angle;
            // Two metres above the ground, the picture's bottom rows are ground in every direction.
            EXPECT_EQ(render_test::SkyDotsInRows(engine, 0, 10), 0)
                << place.what << ", bearing " << view.bearing << ", angle " << view.angle;
        }
    }
}

} // namespace
} // namespace kestal
