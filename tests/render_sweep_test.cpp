// Whole drawings of fixture terrain: summits where the geometry of the ellipsoid puts them, the
// choice of passes, and a stop request between rows.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/depth_plane.h"
#include "platform/screen_console.h"
#include "render/row_sweep.h"
#include "tests/render_scene.h"

namespace kestal {
namespace {

using render_test::Radians;
using render_test::SceneOptions;

// The viewpoint of these drawings, on flat land at 100 m; cone-shaped peaks stand around it.
constexpr double kViewLatitude = 35.9, kViewLongitude = 138.5;
constexpr double kPlainHeight = 100, kPeakRise = 1500, kPeakRadius = 2500; // metres

struct Peak {
    double bearing, distanceKm;
};
constexpr Peak kPeaks[] = {{0, 40}, {45, 30}, {80, 35}, {170, 50}, {280, 25}};

// The grid node (cell centre of the 250 m grid) nearest to a point.
std::pair<double, double> NodeNear(double latitude, double longitude) {
    double row = std::round((latitude - 34) * 480 - 0.5);
    double column = std::round((longitude - 100) * 320 - 0.5);
    return {34 + (row + 0.5) / 480, 100 + (column + 0.5) / 320};
}

std::pair<double, double> PeakNode(const Peak& peak) {
    double north = peak.distanceKm * 1000 * std::cos(Radians(peak.bearing));
    double east = peak.distanceKm * 1000 * std::sin(Radians(peak.bearing));
    return NodeNear(kViewLatitude + north / 111000, kViewLongitude + east / (111000 * std::cos(Radians(35.9))));
}

double TerrainHeight(double latitude, double longitude) {
    double height = kPlainHeight;
    for (const Peak& peak : kPeaks) {
        auto [lat, lon] = PeakNode(peak);
        double dy = (latitude - lat) * 111000, dx = (longitude - lon) * 111000 * std::cos(Radians(lat));
        double rise = kPeakRise * (1 - std::hypot(dx, dy) / kPeakRadius);
        height = std::max(height, kPlainHeight + rise);
    }
    return height;
}

// Position on the ellipsoid in Earth-centred coordinates, written from the reduced-latitude form
// of the ellipsoid rather than the engine's own formulas.
struct Cartesian {
    double x, y, z, radius;
};

Cartesian OnEllipsoid(double latitudeDegrees, double longitudeDegrees, double height) {
    const double a = 6378137, e2 = 0.006694380002756626, b = a * std::sqrt(1 - e2);
    // The engine's data lie on the Tokyo datum; it carries them onto the ellipsoid with these shifts.
    double phi = Radians(latitudeDegrees + 12.0 / 3600), lambda = Radians(longitudeDegrees - 12.0 / 3600);
    double h = height + 39;
    double radius = a * a / std::hypot(a * std::cos(phi), b * std::sin(phi));
    return {(radius + h) * std::cos(phi) * std::cos(lambda), (radius + h) * std::cos(phi) * std::sin(lambda),
            (radius * b * b / (a * a) + h) * std::sin(phi), radius};
}

// Bearing from north and refracted elevation, degrees, of a point seen from the eye.
std::pair<double, double> DirectionOf(const Cartesian& eye, double eyeLat, double eyeLon, const Cartesian& point) {
    double phi = Radians(eyeLat + 12.0 / 3600), lambda = Radians(eyeLon - 12.0 / 3600);
    double dx = point.x - eye.x, dy = point.y - eye.y, dz = point.z - eye.z;
    double east = -std::sin(lambda) * dx + std::cos(lambda) * dy;
    double north = -std::sin(phi) * std::cos(lambda) * dx - std::sin(phi) * std::sin(lambda) * dy + std::cos(phi) * dz;
    double up = std::cos(phi) * std::cos(lambda) * dx + std::cos(phi) * std::sin(lambda) * dy + std::sin(phi) * dz;
    double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    double bearing = std::atan2(east, north) * 180 / std::numbers::pi;
    double elevation = std::atan2(up, std::hypot(east, north));
    elevation += 0.133 * distance / (point.radius + eye.radius); // the light path bends with the Earth
    return {bearing, elevation * 180 / std::numbers::pi};
}

class SweepTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new render_test::ScratchFolder("sweep");
        render_test::WriteSemTerrain(folder_->Path(), 34.9, 36.9, 137.3, 139.7, TerrainHeight);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static SceneOptions Options(double bearing) {
        SceneOptions options;
        options.latitude = kViewLatitude;
        options.longitude = kViewLongitude;
        options.bearing = bearing;
        options.W = 1280;
        options.H = 400;
        options.pictureAngle = 40; // 32 dots per degree
        options.farthest = 80000;
        return options;
    }
    static render_test::ScratchFolder* folder_;
};
render_test::ScratchFolder* SweepTest::folder_ = nullptr;

struct SummitCase {
    const char* what;
    double viewBearing;
    int peak; // index into kPeaks
};

// clang-format off
constexpr SummitCase summitCases[] = {
    {"north pass, due north", 0, 0},
    {"north pass, off centre to the right", 35, 1},
    {"north pass, facing east", 90, 2},
    {"south pass, facing south", 180, 3},
    {"south pass, facing west", 270, 4},
};
// clang-format on

TEST_F(SweepTest, SummitIsDrawnWhereTheEllipsoidPutsIt) {
    for (const SummitCase& c : summitCases) {
        SceneOptions options = Options(c.viewBearing);
        Engine engine;
        render_test::SetUpScene(engine, options, folder_->Path());
        DrawTerrain(engine);

        auto [peakLat, peakLon] = PeakNode(kPeaks[c.peak]);
        Cartesian eye = OnEllipsoid(kViewLatitude, kViewLongitude, kPlainHeight + options.eyeHeight);
        Cartesian summit = OnEllipsoid(peakLat, peakLon, kPlainHeight + kPeakRise);
        auto [bearing, elevation] = DirectionOf(eye, kViewLatitude, kViewLongitude, summit);
        double turn = std::remainder(bearing - c.viewBearing, 360.0);
        double dotsPerDegree = options.W / options.pictureAngle;
        double expectedColumn = options.W / 2.0 + turn * dotsPerDegree;
        double expectedRow = options.H / 2.0 + (elevation - options.centreElevation) * dotsPerDegree;

        // The summit is the highest terrain dot near the expected column.
        int topRow = -1, topColumn = -1;
        for (int y = options.H - 1; y >= 0 && topRow < 0; --y) {
            int first = -1, last = -1;
            for (int x = std::max(0, int(expectedColumn) - 60); x <= std::min(options.W - 1, int(expectedColumn) + 60);
                 ++x) {
                if (render_test::IsSky(engine, y, x)) continue;
                if (first < 0) first = x;
                last = x;
            }
            if (first >= 0) {
                topRow = y;
                topColumn = (first + last) / 2;
            }
        }
        EXPECT_NEAR(topColumn, expectedColumn, 1.0) << c.what;
        EXPECT_NEAR(topRow, expectedRow, 1.0) << c.what;
    }
}

// Records every pass as it writes its first progress line.
class PassRecorder : public ScreenConsole {
public:
    explicit PassRecorder(Engine& engine) : engine_(engine) {}
    void Write(std::string_view text) override {
        if (text == "      ->") passes.push_back({engine_.view->passFlag, engine_.view->passReferenceDirection});
        ScreenConsole::Write(text);
    }
    std::vector<std::pair<int, double>> passes;

private:
    Engine& engine_;
};

struct PassCase {
    const char* what;
    double viewDirection, pictureAngle;         // bearing + 90, degrees
    std::vector<std::pair<int, double>> passes; // pass flag (1 south), reference direction
};

TEST(DrawTerrain, ChoosesThePassesTheViewNeeds) {
    const PassCase cases[] = {
        {"due north", 90, 60, {{0, 0}}},
        {"due south", -90, 60, {{1, 0}}},
        {"due east: both halves", 180, 60, {{1, -90}, {0, 90}}},
        {"across north", 100, 60, {{0, 10}}},
        {"wide, north-east", 60, 180, {{1, 150}, {0, -30}}},
        {"wider than 180 degrees", 100, 220, {{1, 190}, {1, -170}, {0, 10}}},
    };
    for (const PassCase& c : cases) {
        Engine engine;
        SceneOptions options;
        options.source = SourceKind::NoTerrain;
        options.farthest = 500;
        options.pictureAngle = c.pictureAngle;
        render_test::SetUpScene(engine, options, "");
        engine.view->viewDirection = c.viewDirection;
        PassRecorder console(engine);
        engine.console = &console;
        DrawTerrain(engine);
        EXPECT_EQ(console.passes, c.passes) << c.what;
    }
}

// Asks for a stop, as the stop command does while the engine serves the window, once the progress
// names a row within 40 rows of the viewpoint's: the farther rows of the pass have drawn terrain by
// then. It looks at nothing but its own lines and the stop request: other threads are drawing the
// picture meanwhile.
class StopNearTheViewpoint : public ScreenConsole {
public:
    StopNearTheViewpoint(StopRequest& stopRequested, int viewRow) : stopRequested_(stopRequested), viewRow_(viewRow) {}
    bool KeyPressed() override {
        int row = 0;
        if (stopRequested_ == 0 && std::sscanf(Line(13).c_str(), "%d ->", &row) == 1 && row >= viewRow_ - 40)
            stopRequested_ = 1;
        return false;
    }

private:
    StopRequest& stopRequested_;
    int viewRow_;
};

TEST_F(SweepTest, StopRequestEndsThePassesBetweenRows) {
    struct PathCase {
        const char* what;
        RenderPath path;
    };
    const PathCase paths[] = {{"straightforward", RenderPath::Straightforward}, {"fast", RenderPath::Fast}};
    for (const PathCase& path : paths) {
        // Facing east the south pass draws the right half of the picture, the north pass the left.
        SceneOptions options = Options(90);
        options.W = 320;
        options.H = 100;
        options.centreElevation = -5;
        options.eyeHeight = 1000;
        Engine engine;
        render_test::SetUpScene(engine, options, folder_->Path());
        engine.render.path = path.path;
        StopNearTheViewpoint console(engine.stopRequested, engine.terrain.viewRow);
        engine.console = &console;
        DrawTerrain(engine);

        int left = 0, right = 0;
        for (int y = 0; y < options.H; ++y)
            for (int x = 0; x < options.W; ++x) {
                if (render_test::IsSky(engine, y, x)) continue;
                (x < options.W / 2 - 2 ? left : right) += 1;
            }
        EXPECT_GT(right, 0) << path.what << ": rows drawn before the stop stay in the picture";
        EXPECT_EQ(left, 0) << path.what << ": the north pass ends at its first row";
        // The north pass still wrote its first progress line: "      ->" and its last row.
        std::string expected = "      ->" + std::string(5 - std::to_string(engine.terrain.viewRow - 2).size(), ' ') +
                               std::to_string(engine.terrain.viewRow - 2);
        EXPECT_EQ(console.Line(13), expected) << path.what;
    }
}

// A flat-topped ridge running north to south between 18.9 and 19.9 km east (or west) of the viewpoint: seen facing east
// or west it stands at the picture's centre, where the two passes meet. Regression: the quads just south of the
// viewpoint's row, beyond the north pass's margin columns but nearer than 20 km, were cut at the seam by the south pass
// and drawn by neither, which left a notch of sky in the ridge.
double RidgeHeight(double latitude, double longitude) {
    double east = (longitude - kViewLongitude) * 111320 * std::cos(Radians(latitude));
    double north = (latitude - kViewLatitude) * 111000;
    double distance = std::abs(east);
    bool onRidge = distance > 18900 && distance < 19900 && std::abs(north) < 6000;
    return onRidge ? kPlainHeight + 800 : kPlainHeight;
}

TEST(DrawTerrain, PassesMeetWithoutAGapFacingEastOrWest) {
    render_test::ScratchFolder folder("ridge");
    render_test::WriteSemTerrain(folder.Path(), 35.7, 36.1, 138.2, 138.8, RidgeHeight);
    for (DrawMode mode : {DrawMode::Colour, DrawMode::LineDrawing}) {
        for (double bearing : {90.0, 270.0}) {
            SceneOptions options;
            // Just south of the nodes of its grid row: that row then bends into the north pass's
            // half of the picture, so the quads south of it cross the seam.
            options.latitude = kViewLatitude + 0.0001;
            options.longitude = kViewLongitude;
            options.bearing = bearing;
            options.W = 1280;
            options.H = 300;
            options.pictureAngle = 20;
            options.centreElevation = 0.5;
            options.farthest = 40000;
            options.mode = mode;
            Engine engine;
            render_test::SetUpScene(engine, options, folder.Path());
            DrawTerrain(engine);

            // Every column around the centre shows the ridge above the horizon (a painted dot, or a
            // line dot of the line drawing), and painted pictures have no sky below its outline.
            const bool lines = mode == DrawMode::LineDrawing;
            auto terrainAt = [&](int y, int x) {
                return lines ? engine.picture.blue[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == 0
                             : !render_test::IsSky(engine, y, x);
            };
            std::vector<int> gaps;
            int holes = 0;
            for (int x = options.W / 2 - 40; x <= options.W / 2 + 40; ++x) {
                int top = -1;
                for (int y = options.H - 1; y >= 0 && top < 0; --y)
                    if (terrainAt(y, x)) top = y;
                if (top <= options.H / 2) gaps.push_back(x);
                for (int y = 0; y < top && !lines; ++y) holes += render_test::IsSky(engine, y, x) ? 1 : 0;
            }
            const char* what = lines ? "line drawing" : "colour";
            EXPECT_TRUE(gaps.empty()) << what << ", bearing " << bearing << ": " << gaps.size()
                                      << " columns without the ridge, the first at " << (gaps.empty() ? 0 : gaps[0]);
            EXPECT_EQ(holes, 0) << what << ", bearing " << bearing << ": sky dots below the ridge's outline";
        }
    }
}

// A full circle from the top of a steep cone on the 50 m grid, the eye between two node rows: the
// north and the south passes meet at due east and due west, and no dot column there sees through
// the near slope to the ground beyond (the depth kept at each dot tells), on the straightforward
// and the fast path. Where the north pass's right sweep met the south pass, the north pass drew a
// dot column past due east in which it sees only the farther ground.
TEST(DrawTerrain, TheFullCircleHasNoCrackWhereThePassesMeet) {
    render_test::ScratchFolder folder("circle-cone");
    render_test::WriteMemTerrain(folder.Path(), 35.75, 36.05, 138.3, 138.7, [](double latitude, double longitude) {
        const double north = (latitude - kViewLatitude) * 111000;
        const double east = (longitude - kViewLongitude) * 90000;
        return std::max(100.0, 3000 - 0.8 * std::hypot(north, east));
    });
    struct Case {
        double latitudeOffset, eyeHeight;
        RenderPath path;
        const char* what;
    };
    const Case cases[] = {
        {0.0, 2, RenderPath::Fast, "fast path, the eye midway between node rows"},
        {0.0, 2, RenderPath::Straightforward, "straightforward path, midway between node rows"},
        {0.0001, 2, RenderPath::Fast, "fast path, the eye north of the midway"},
        {-0.0001, 20, RenderPath::Fast, "fast path, the eye south of the midway, 20 m up"},
    };
    for (const Case& c : cases) {
        SceneOptions options;
        options.source = SourceKind::Mesh50;
        options.latitude = kViewLatitude + c.latitudeOffset;
        options.longitude = kViewLongitude;
        options.eyeHeight = c.eyeHeight;
        options.pictureAngle = 360;
        options.centreElevation = 0;
        options.W = 1280;
        options.H = 300;
        options.farthest = 20000;
        Engine engine;
        render_test::SetUpScene(engine, options, folder.Path());
        engine.render.path = c.path;
        AllocateDepthPlane(engine.picture, options.H);
        DrawTerrain(engine);
        std::vector<int> cracked;
        // A dot whose ground lies far beyond that of the dots three columns to either side.
        for (int x = 3; x + 3 < options.W; ++x) {
            int through = 0;
            for (int y = 0; y < options.H / 2; ++y) {
                const double left = DepthAt(engine.picture, y, x - 3), right = DepthAt(engine.picture, y, x + 3);
                const double here = DepthAt(engine.picture, y, x);
                if (left < 5000 && right < 5000 && here > 2 * std::max(left, right) + 100) ++through;
            }
            if (through > 0) cracked.push_back(x);
        }
        EXPECT_TRUE(cracked.empty()) << c.what << ": " << cracked.size()
                                     << " columns see through the near slope, the first "
                                     << (cracked.empty() ? 0 : cracked[0]);
    }
}

// A plain at 300 m with a hole of no data 6 km north of the eye: nothing is drawn where the data
// hold no height, so the hole shows the sky, neither sea nor land; the straightforward and the fast
// path draw it alike. The hole was once drawn as sea at 0 m, a pit with the sea's colour.
TEST(DrawTerrain, PlacesWithoutDataAreNotDrawn) {
    const double holeLatitude = kViewLatitude + 6 / 111.0;
    const auto plain = [](double, double) { return 300.0; };
    const auto holed = [&](double latitude, double longitude) {
        const double north = (latitude - holeLatitude) * 111000;
        const double east = (longitude - kViewLongitude) * 111000 * std::cos(Radians(35.9));
        return std::hypot(north, east) < 1500 ? std::nan("") : 300.0;
    };
    render_test::ScratchFolder plainFolder("plain"), holeFolder("hole");
    render_test::WriteSemTerrain(plainFolder.Path(), 35.7, 36.1, 138.2, 138.8, plain);
    render_test::WriteSemTerrain(holeFolder.Path(), 35.7, 36.1, 138.2, 138.8, holed);
    for (DrawMode mode : {DrawMode::Colour, DrawMode::LineDrawing}) {
        SceneOptions options;
        options.latitude = kViewLatitude;
        options.longitude = kViewLongitude;
        options.eyeHeight = 1500;
        options.centreElevation = -10;
        options.pictureAngle = 40;
        options.farthest = 20000;
        options.mode = mode;
        const bool lines = mode == DrawMode::LineDrawing;
        Engine whole, withHole, straightforward;
        render_test::SetUpScene(whole, options, plainFolder.Path());
        render_test::SetUpScene(withHole, options, holeFolder.Path());
        render_test::SetUpScene(straightforward, options, holeFolder.Path());
        straightforward.render.path = RenderPath::Straightforward;
        DrawTerrain(whole);
        DrawTerrain(withHole);
        DrawTerrain(straightforward);

        // The dots that differ from the whole plain's picture are the hole's: the sky's own
        // colour (no line in the line drawing, but for the data's edge), and there are many.
        int differing = 0, notSky = 0;
        for (int y = 0; y < options.H; ++y) {
            const auto r = static_cast<std::size_t>(y);
            for (int x = 0; x < options.W; ++x) {
                const auto c = static_cast<std::size_t>(x);
                if (whole.picture.red[r][c] == withHole.picture.red[r][c] &&
                    whole.picture.green[r][c] == withHole.picture.green[r][c] &&
                    whole.picture.blue[r][c] == withHole.picture.blue[r][c])
                    continue;
                ++differing;
                const bool sky = lines ? withHole.picture.blue[r][c] == 255 : render_test::IsSky(withHole, y, x);
                notSky += sky ? 0 : 1;
            }
        }
        const char* what = lines ? "line drawing" : "colour";
        EXPECT_GT(differing, lines ? 20 : 500) << what;
        // The line drawing may show the edge of the data where the pit's wall hid it.
        EXPECT_LE(notSky, lines ? differing / 10 : 0) << what << ": dots of the hole drawn as ground or sea";
        for (int y = 0; y < options.H; ++y) {
            const auto r = static_cast<std::size_t>(y);
            ASSERT_EQ(withHole.picture.red[r], straightforward.picture.red[r]) << what << ", row " << y;
            ASSERT_EQ(withHole.picture.green[r], straightforward.picture.green[r]) << what << ", row " << y;
            ASSERT_EQ(withHole.picture.blue[r], straightforward.picture.blue[r]) << what << ", row " << y;
        }
    }
}

} // namespace
} // namespace kestal
