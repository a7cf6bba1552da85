// The readout of a finished picture: a dot's direction, and for ground the ground point, found
// from the drawing's depth plane and projection; checked against places whose dots the drawing's
// own projection gives, on a plain and on a summit.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/run_engine.h"
#include "render/ground_point.h"
#include "render/peak_sight.h"
#include "tests/fixtures/temp_folder.h"
#include "tests/peak_scenes.h"
#include "tests/render_scene.h"

namespace kestal {
namespace {

using peak_test::ThreeSummits;

// The scene's view drawn by the engine with its sight kept (35°54' N 138°30' E, facing north, 40 km):
// 10 m above the plain looking level, or 1500 m above it looking down on it.
std::shared_ptr<const DrawingSight> DrawScene(const std::string& folder, bool wgs84, bool high) {
    Engine engine;
    ClearMissingFiles(engine.missingFiles);
    engine.keepSight = true;
    const char* slots[] = {"AUTO",  "/B35.5400", "/L138.3000",           high ? "/C1500" : "/C10",
                           "/P40",  "/O0",       high ? "/T-12" : "/T0", "/X640",
                           "/Y160", "/DGROUND",  wgs84 ? "/WGS84" : ""};
    for (std::size_t i = 0; i < std::size(slots); ++i) engine.params.slot[i + 1] = slots[i];
    engine.params.dataFolder = folder;
    RunEngine(engine);
    EXPECT_TRUE(engine.outcome.written);
    return engine.sight;
}

TEST(GroundPoint, ADotOfGroundReadsBackThePlaceDrawnThere) {
    const ThreeSummits scene;
    render_test::ScratchFolder folder("ground-point");
    scene.Write(folder.Path());
    fixtures::InFolder here(folder.Path());

    struct Case {
        const char* what;
        double north, east; // km from the eye
        bool wgs84;
    };
    // Seen from above, a dot covers some 30 m of ground in range and 10 m across.
    const Case cases[] = {
        {"the plain ahead", 5, 0.3, false},
        {"the plain to the left", 4.5, -1.5, false},
        {"the plain to the right, farther", 6, 2.0, false},
        {"the ridge's slope", 9.2, 1, false},
        {"the plain, the viewpoint on WGS84", 5, 0.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<const DrawingSight> sight = DrawScene(folder.Path(), c.wgs84, true);
        ASSERT_TRUE(sight);
        // A place on the ground and where the drawing's projection puts it (through the peak
        // sighting, which projects as the terrain is drawn).
        const double latitude = scene.eyeLatitude + c.north / 111.0;
        const double longitude = scene.eyeLongitude + c.east / (111.0 * std::cos(35.9 * 3.141592653589793 / 180));
        PeakPlace place{"place", latitude, longitude, scene.Height(latitude, longitude)};
        // On WGS84 the same ground is named by its WGS84 place.
        if (c.wgs84) {
            place.latitude += sight->view.latitudeShift * 180 / 3.141592653589793;
            place.longitude += sight->view.longitudeShift * 180 / 3.141592653589793;
        }
        const std::vector<PeakSight> seen = SightPeaks(*sight, {place});
        ASSERT_EQ(seen.size(), 1u);
        ASSERT_TRUE(seen[0].visible);
        // The dot the place lies in: the ground drawn at its centre.
        const std::optional<DotReading> reading = ReadDot(*sight, std::round(seen[0].x), std::round(seen[0].y));
        ASSERT_TRUE(reading);
        ASSERT_TRUE(reading->ground);
        EXPECT_NEAR(reading->latitude, place.latitude, 30 / 111000.0);
        EXPECT_NEAR(reading->longitude, place.longitude, 30 / 90000.0);
        EXPECT_NEAR(reading->height, place.height, std::abs(c.north - 9.2) < 0.01 ? 15 : 1);
        EXPECT_NEAR(reading->distance, seen[0].distance, 40);
        EXPECT_NEAR(reading->azimuth, seen[0].azimuth, 0.15);
        EXPECT_NEAR(reading->elevation, seen[0].elevation, 0.1);
        // The ground point found is the one the drawing put at the dot's centre, at its depth.
        PeakPlace found{"found", reading->latitude, reading->longitude, reading->height};
        const std::vector<PeakSight> back = SightPeaks(*sight, {found});
        ASSERT_EQ(back.size(), 1u);
        EXPECT_NEAR(back[0].x, std::round(seen[0].x), 0.01);
        EXPECT_NEAR(back[0].y, std::round(seen[0].y), 0.01);
        EXPECT_NEAR(back[0].distance, reading->distance, 0.5);
    }
}

TEST(GroundPoint, ASummitAndTheSky) {
    const ThreeSummits scene;
    render_test::ScratchFolder folder("ground-point-summit");
    scene.Write(folder.Path());
    fixtures::InFolder here(folder.Path());
    const std::shared_ptr<const DrawingSight> sight = DrawScene(folder.Path(), false, false);
    ASSERT_TRUE(sight);

    // Just below the summit's dot: its slope, a node or two from the top.
    const std::vector<PeakSight> seen = SightPeaks(*sight, {scene.inView});
    ASSERT_EQ(seen.size(), 1u);
    const std::optional<DotReading> summit = ReadDot(*sight, std::round(seen[0].x), std::round(seen[0].y) + 1);
    ASSERT_TRUE(summit && summit->ground);
    EXPECT_NEAR(summit->latitude, scene.inView.latitude, 600 / 111000.0);
    EXPECT_NEAR(summit->longitude, scene.inView.longitude, 600 / 90000.0);
    EXPECT_NEAR(summit->height, scene.inView.height, 250);
    EXPECT_NEAR(summit->distance, seen[0].distance, 800);

    // The sky: a direction and nothing more; the top row is the centre elevation plus half the
    // picture's height (7.5 degrees), the middle column the bearing.
    const std::optional<DotReading> sky = ReadDot(*sight, 319.5, 0);
    ASSERT_TRUE(sky);
    EXPECT_FALSE(sky->ground);
    EXPECT_NEAR(std::fmod(sky->azimuth + 180, 360) - 180, 0, 0.1);
    EXPECT_NEAR(sky->elevation, 7.5, 0.1);
    const std::optional<DotReading> left = ReadDot(*sight, 0, 0);
    ASSERT_TRUE(left);
    EXPECT_NEAR(left->azimuth, 330, 0.2);
    EXPECT_FALSE(ReadDot(*sight, -1, 0));
    EXPECT_FALSE(ReadDot(*sight, 0, 160));
}

} // namespace
} // namespace kestal
