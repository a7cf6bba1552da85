// Peaks of a list found in a drawn panorama: where each lies against an independent reckoning of
// its direction, whether the ground drawn at its dot hides it, and that keeping the depth of the
// drawn ground changes no colour byte.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/depth_plane.h"
#include "render/peak_sight.h"
#include "render/row_sweep.h"
#include "tests/independent_sight.h"
#include "tests/peak_scenes.h"
#include "tests/render_scene.h"

namespace kestal {
namespace {

using peak_test::NodeLatitude;
using peak_test::NodeLongitude;
using peak_test::ThreeSummits;
using render_test::SceneOptions;
using render_test::ScratchFolder;
using render_test::SetUpScene;
using render_test::WriteMemTerrain;
using render_test::WriteSemTerrain;

const PeakSight* Find(const std::vector<PeakSight>& sights, const std::string& name) {
    for (const PeakSight& sight : sights)
        if (sight.peak.name == name) return &sight;
    return nullptr;
}

TEST(PeakSight, ListsThePeaksInThePictureAndTellsWhichAreSeen) {
    const ThreeSummits scene;
    ScratchFolder folder("peaks");
    scene.Write(folder.Path());

    struct Case {
        const char* what;
        DrawMode mode;
    };
    const Case cases[] = {{"colour", DrawMode::Colour}, {"line drawing", DrawMode::LineDrawing}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        const SceneOptions options = scene.Options(c.mode);
        SetUpScene(engine, options, folder.Path());
        AllocateDepthPlane(engine.picture, options.H);
        DrawTerrain(engine);
        const std::vector<PeakSight> sights =
            SightPeaks(DrawnViewOf(engine), {scene.hidden, scene.beyond, scene.inView});

        ASSERT_EQ(sights.size(), 2u) << "the peak beyond the farthest distance is left out";
        EXPECT_EQ(sights[0].peak.name, scene.hidden.name) << "sorted by x";
        EXPECT_EQ(sights[1].peak.name, scene.inView.name);
        EXPECT_LT(sights[0].x, sights[1].x);
        EXPECT_FALSE(Find(sights, scene.hidden.name)->visible) << "the ridge hides it";
        const PeakSight& seen = *Find(sights, scene.inView.name);
        EXPECT_TRUE(seen.visible);

        // Where the peak must lie: the eye and the summit carried from the data's datum to WGS84.
        const double north = 12.0 / 3600, east = -12.0 / 3600;
        const double eyeHeight = options.eyeHeight + 100;
        const independent::Sight sight =
            independent::SightOf({scene.eyeLatitude + north, scene.eyeLongitude + east, eyeHeight},
                                 {scene.inView.latitude + north, scene.inView.longitude + east, scene.inView.height});
        const independent::PanoramaFrame frame{options.W, options.H, options.pictureAngle, options.bearing,
                                               options.centreElevation};
        EXPECT_NEAR(seen.x, frame.Column(sight.azimuth), 1.0);
        EXPECT_NEAR(seen.y, (options.H - 1) - frame.Row(sight.elevation), 1.0);
        EXPECT_NEAR(seen.distance, sight.distance, 5.0);
        EXPECT_NEAR(seen.azimuth, sight.azimuth * 180 / independent::kPi, 0.01);
        EXPECT_NEAR(seen.elevation, sight.elevation * 180 / independent::kPi, 0.01);
    }
}

TEST(PeakSight, APeakOnEitherSideOfTheViewpointLiesAtItsAzimuth) {
    // Facing east, the picture's left half is drawn by the north pass and its right half by the
    // south pass, each in its own azimuth frame; a peak on either side lies at its azimuth.
    struct Case {
        const char* what;
        double latitudeOffset, longitudeOffset;
    };
    const Case cases[] = {
        {"north-east, in the north pass's half", 0.06, 0.08},
        {"south-east, in the south pass's half", -0.06, 0.08},
    };
    ScratchFolder folder("peak-halves");
    // A plain at 100 m with a hill of 400 m at each place.
    const double eyeLatitude = SceneOptions{}.latitude, eyeLongitude = SceneOptions{}.longitude;
    const auto summitOf = [&](const Case& c) {
        return PeakPlace{"丘", NodeLatitude(eyeLatitude + c.latitudeOffset),
                         NodeLongitude(eyeLongitude + c.longitudeOffset), 400};
    };
    WriteSemTerrain(folder.Path(), 35.7, 36.1, 138.3, 138.8, [&](double latitude, double longitude) {
        double h = 100;
        for (const Case& c : cases) {
            const PeakPlace hill = summitOf(c);
            h += 300 * peak_test::Bump(latitude, longitude, hill.latitude, hill.longitude, 800);
        }
        return h;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        SceneOptions options;
        options.bearing = 90;
        options.pictureAngle = 120;
        options.centreElevation = 0;
        options.farthest = 30000;
        SetUpScene(engine, options, folder.Path());
        AllocateDepthPlane(engine.picture, options.H);
        DrawTerrain(engine);
        const PeakPlace peak = summitOf(c);
        const std::vector<PeakSight> sights = SightPeaks(DrawnViewOf(engine), {peak});
        ASSERT_EQ(sights.size(), 1u);
        const independent::Sight sight = independent::SightOf(
            {options.latitude + 12.0 / 3600, options.longitude - 12.0 / 3600, options.eyeHeight + 100},
            {peak.latitude + 12.0 / 3600, peak.longitude - 12.0 / 3600, peak.height});
        const independent::PanoramaFrame frame{options.W, options.H, options.pictureAngle, options.bearing,
                                               options.centreElevation};
        EXPECT_NEAR(sights[0].x, frame.Column(sight.azimuth), 1.0);
        EXPECT_NEAR(sights[0].y, (options.H - 1) - frame.Row(sight.elevation), 1.0);
        EXPECT_TRUE(sights[0].visible) << "a hill on the open plain";
    }
}

// A peak list on WGS84 gives its places on WGS84 and its heights above sea level, as every list
// does: the same summit listed on either datum is seen at the same place. The WGS84 list's heights
// were once taken as ellipsoidal and the summit stood 39 m low.
TEST(PeakSight, APeakListOnWgs84KeepsItsHeightsAboveSeaLevel) {
    ScratchFolder folder("peak-datum");
    WriteSemTerrain(folder.Path(), 35.7, 36.1, 138.3, 138.8, [](double, double) { return 100.0; });
    Engine engine;
    SceneOptions options;
    options.farthest = 30000;
    SetUpScene(engine, options, folder.Path());
    AllocateDepthPlane(engine.picture, options.H);
    DrawTerrain(engine);
    const PeakPlace tokyo{"丘", NodeLatitude(options.latitude + 0.1), NodeLongitude(options.longitude), 900};
    const PeakPlace wgs84{"丘", tokyo.latitude + 12.0 / 3600, tokyo.longitude - 12.0 / 3600, tokyo.height};
    const std::vector<PeakSight> onTokyo = SightPeaks(DrawnViewOf(engine), {tokyo});
    engine.settings.wgs84Viewpoint = true;
    const std::vector<PeakSight> onWgs84 = SightPeaks(DrawnViewOf(engine), {wgs84});
    ASSERT_EQ(onTokyo.size(), 1u);
    ASSERT_EQ(onWgs84.size(), 1u);
    EXPECT_NEAR(onWgs84[0].elevation, onTokyo[0].elevation, 1e-6);
    EXPECT_NEAR(onWgs84[0].azimuth, onTokyo[0].azimuth, 1e-6);
    EXPECT_NEAR(onWgs84[0].y, onTokyo[0].y, 1e-3);
}

// Whether a peak is seen is told by the ground drawn at its dot: seen where that ground is the
// peak's own, hidden where nearer ground covers its dot, and not known where no ground is drawn
// there. The data here end 11 km north of the eye (the first-level mesh's northern edge at 36°);
// a summit beyond them once counted as seen, the empty sky at its dot not being nearer.
TEST(PeakSight, TellsWhatTheDrawnGroundShowsOfEachPeak) {
    struct Case {
        PeakPlace peak;
        bool visible, known;
        const char* what;
    };
    // clang-format off
    const Case cases[] = {
        {{"近い峰", NodeLatitude(35.9 + 6 / 111.0), NodeLongitude(138.5), 800}, true, true, "inside the data"},
        {{"縁の峰", NodeLatitude(35.995), NodeLongitude(138.5 + 0.06), 900}, true, true, "at the data's edge"},
        {{"遠い峰", NodeLatitude(35.9 + 30 / 111.0), NodeLongitude(138.5 - 0.08), 2000}, false, false,
         "beyond the data, over empty sky"},
        {{"影の峰", NodeLatitude(35.9 + 30 / 111.0), NodeLongitude(138.5), 900}, false, true,
         "beyond the data, behind the near summit"},
    };
    // clang-format on
    ScratchFolder folder("peak-data-edge");
    // A plain at 100 m with the summits inside the data; nothing is written north of 36°.
    WriteSemTerrain(folder.Path(), 35.7, 35.99, 138.2, 138.9, [&](double latitude, double longitude) {
        double h = 100;
        for (const Case& c : cases)
            h += (c.peak.height - 100) * peak_test::Bump(latitude, longitude, c.peak.latitude, c.peak.longitude, 1200);
        return h;
    });
    Engine engine;
    SceneOptions options;
    options.centreElevation = 2;
    options.farthest = 40000;
    SetUpScene(engine, options, folder.Path());
    AllocateDepthPlane(engine.picture, options.H);
    DrawTerrain(engine);
    std::vector<PeakPlace> peaks;
    for (const Case& c : cases) peaks.push_back(c.peak);
    const std::vector<PeakSight> sights = SightPeaks(DrawnViewOf(engine), peaks);
    for (const Case& c : cases) {
        const PeakSight* sight = Find(sights, c.peak.name);
        ASSERT_NE(sight, nullptr) << c.what;
        EXPECT_EQ(sight->visible, c.visible) << c.what;
        EXPECT_EQ(sight->known, c.known) << c.what;
    }
}

// A massif whose listed summit lies on the far side of its crater: seen from the near side the
// near rim hides the listed point, yet the ground drawn there is the massif's own, and the label
// points at that rim. Such a massif was once never named (Mt Fuji from the lakes to its north).
TEST(PeakSight, AMassifIsSeenByItsOwnRim) {
    ScratchFolder folder("peak-rim");
    const double centreLatitude = 35.9 + 8 / 111.0, centreLongitude = 138.5;
    const double craterRadius = 250; // metres
    // The listed summit: a knob on the northern rim, 40 m above the rim's 2000 m.
    const PeakPlace summit{"火口岳", centreLatitude + craterRadius / 111000, centreLongitude, 2040};
    WriteMemTerrain(folder.Path(), 35.85, 36.05, 138.4, 138.6, [&](double latitude, double longitude) {
        const double north = (latitude - centreLatitude) * 111000;
        const double east = (longitude - centreLongitude) * 111000 * std::cos(independent::Radians(centreLatitude));
        const double fromRim = std::hypot(north, east) - craterRadius;
        return 100 + 1900 * std::exp(-fromRim * fromRim / (400.0 * 400.0)) +
               40 * peak_test::Bump(latitude, longitude, summit.latitude, summit.longitude, 120);
    });
    Engine engine;
    SceneOptions options;
    options.source = SourceKind::Mesh50;
    options.centreElevation = 12;
    options.pictureAngle = 40;
    options.farthest = 20000;
    SetUpScene(engine, options, folder.Path());
    AllocateDepthPlane(engine.picture, options.H);
    DrawTerrain(engine);
    const std::vector<PeakSight> sights = SightPeaks(DrawnViewOf(engine), {summit});
    ASSERT_EQ(sights.size(), 1u);
    const PeakSight& sight = sights[0];
    // The near rim stands in front of the listed point: the ground at its dot is nearer than it.
    const int column = static_cast<int>(std::lround(sight.x));
    const int row = (options.H - 1) - static_cast<int>(std::lround(sight.y));
    ASSERT_LT(DepthAt(engine.picture, row, column), sight.distance - 4 * 50) << "the rim must hide the point";
    EXPECT_TRUE(sight.visible) << "the massif's own rim is drawn at its dot";
    EXPECT_TRUE(sight.known);
    EXPECT_NEAR(sight.labelX, sight.x, 3) << "the label points at the rim in front of the summit";
    EXPECT_LT(sight.labelY, sight.y) << "the rim rises above the listed point in the picture";
}

TEST(DepthPlane, KeepingItChangesNoColourByte) {
    const ThreeSummits scene;
    ScratchFolder folder("peaks-bytes");
    scene.Write(folder.Path());
    for (DrawMode mode : {DrawMode::Colour, DrawMode::Monochrome, DrawMode::LineDrawing, DrawMode::Dawn}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Engine plain, keeping;
        SceneOptions options = scene.Options(mode);
        options.farthest = 60000;
        SetUpScene(plain, options, folder.Path());
        SetUpScene(keeping, options, folder.Path());
        AllocateDepthPlane(keeping.picture, options.H);
        DrawTerrain(plain);
        DrawTerrain(keeping);
        int ground = 0;
        for (int row = 0; row < options.H; ++row) {
            const auto r = static_cast<std::size_t>(row);
            ASSERT_EQ(plain.picture.red[r], keeping.picture.red[r]) << "row " << row;
            ASSERT_EQ(plain.picture.green[r], keeping.picture.green[r]) << "row " << row;
            ASSERT_EQ(plain.picture.blue[r], keeping.picture.blue[r]) << "row " << row;
            for (int column = 0; column < options.W; ++column)
                if (DepthAt(keeping.picture, row, column) != kNoGround) ++ground;
        }
        EXPECT_GT(ground, options.W * 20) << "the depth plane holds the drawn ground";
        EXPECT_TRUE(plain.picture.depth[0].empty()) << "a drawing that does not ask keeps no depth";
    }
}

TEST(DepthPlane, HoldsTheDistanceOfTheGroundDrawn) {
    // Over a flat plain the ground seen at a dot lies where the line of sight of that dot's
    // elevation meets it: rows lower in the picture are nearer.
    ScratchFolder folder("depth-plain");
    WriteSemTerrain(folder.Path(), 35.7, 36.3, 138.2, 138.8, [](double, double) { return 100.0; });
    Engine engine;
    SceneOptions options;
    options.centreElevation = -3;
    options.farthest = 30000;
    SetUpScene(engine, options, folder.Path());
    AllocateDepthPlane(engine.picture, options.H);
    DrawTerrain(engine);
    const int column = options.W / 2;
    double last = 0;
    int checked = 0;
    for (int row = 0; row < options.H; ++row) {
        const float depth = DepthAt(engine.picture, row, column);
        if (depth == kNoGround) break;
        // The eye is 10 m above the plain; the dot's elevation below the horizon gives the distance
        // of the ground there (curvature and refraction matter little within a few kilometres).
        const double elevation =
            (row + NearestInt(options.W / options.pictureAngle * options.centreElevation) - options.H / 2.0) /
            engine.settings.Vs;
        if (elevation < -0.01) {
            const double expected = 10 / std::sin(-elevation);
            EXPECT_NEAR(depth, expected, 0.1 * expected + 250) << "row " << row;
            ++checked;
        }
        EXPECT_GE(depth, last) << "row " << row;
        last = depth;
    }
    EXPECT_GT(checked, 5);
}

} // namespace
} // namespace kestal
