// The natural scene, drawn whole through the engine: light from the sun of the hour, water on flat
// patches at any height, the air along the distance, blended edges, and the same picture on every
// path. The last tests look at real views of Mt Fuji when the real data lie beside the project.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/run_engine.h"
#include "platform/screen_console.h"
#include "tests/fixtures/temp_folder.h"
#include "tests/render_scene.h"

namespace kestal {
namespace {

// A 24-bit picture as the engine wrote it; rows counted from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes; // the file
    std::size_t offset = 0;
    std::array<int, 3> At(int x, int yFromTop) const {
        const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
        const std::size_t at =
            offset + static_cast<std::size_t>(height - 1 - yFromTop) * rowBytes + static_cast<std::size_t>(x) * 3;
        return {bytes[at + 2], bytes[at + 1], bytes[at]};
    }
    double Luminance(int x, int y) const {
        const std::array<int, 3> c = At(x, y);
        return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    }
    // Mean luminance of the columns x0..x1 and rows y0..y1 (from the top).
    double MeanLuminance(int x0, int x1, int y0, int y1) const {
        double sum = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) sum += Luminance(x, y);
        return sum / ((x1 - x0 + 1) * (y1 - y0 + 1));
    }
};

Picture ReadPicture(const std::string& path) {
    Picture picture;
    std::ifstream in(path, std::ios::binary);
    picture.bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (picture.bytes.size() < 54) return picture;
    auto field = [&](std::size_t at) {
        return static_cast<int>(picture.bytes[at] | picture.bytes[at + 1] << 8 | picture.bytes[at + 2] << 16 |
                                picture.bytes[at + 3] << 24);
    };
    picture.offset = static_cast<std::size_t>(field(10));
    picture.width = field(18);
    picture.height = field(22);
    return picture;
}

// Draws the slots (the scene first) into name.BMP in the folder, on the path and threads given.
Picture Draw(const fixtures::TempFolder& folder, const std::string& name, std::vector<std::string> slots,
             RenderPath path = RenderPath::Fast, int threads = 0) {
    ScreenConsole console;
    Engine engine;
    engine.console = &console;
    engine.memoryBudget = 1LL << 40;
    engine.render.path = path;
    engine.render.threads = threads;
    const std::string file = folder.Path() + "/" + name + ".BMP";
    slots.push_back("/D" + file);
    for (std::size_t i = 0; i < slots.size(); ++i) engine.params.slot[i + 1] = slots[i];
    RunEngine(engine);
    return ReadPicture(file);
}

// Fixture terrain round 35.75 N 138.5 E, positions as metres north and east of that point.
constexpr double kLatitude = 35.75, kLongitude = 138.5;
double NorthOf(double latitude) { return (latitude - kLatitude) * 111000; }
double EastOf(double longitude) { return (longitude - kLongitude) * 111000 * std::cos(kLatitude * kPi / 180); }

std::string Write250(const fixtures::TempFolder& folder, const std::string& name,
                     const fixtures::HeightFunction& height) {
    const std::string path = folder.SubFolder(name);
    render_test::WriteSemTerrain(path, 35.2, 36.4, 137.9, 139.1, height);
    return "/R" + path + "/";
}

// A cone 2000 m high and 5 km in radius, 16 km north of the viewpoint.
double Cone(double latitude, double longitude) {
    const double north = NorthOf(latitude) - 16000, east = EastOf(longitude);
    return std::max(0.0, 2000 * (1 - std::sqrt(north * north + east * east) / 5000)) + 2;
}

// Facing north from 35 deg 45' N 138 deg 30' E, 10 m above the ground, 40 degrees wide.
std::vector<std::string> FacingNorth(const std::string& data, const std::string& extra) {
    std::vector<std::string> slots{"NATURAL", data,  "/B35.4500", "/L138.3000", "/C10", "/O0",
                                   "/Z40",    "/T4", "/P60",      "/X640",      "/Y160"};
    if (!extra.empty()) slots.push_back(extra);
    return slots;
}

TEST(NaturalScene, TheSunOfTheHourLightsTheConeFromItsSide) {
    fixtures::TempFolder folder;
    const std::string data = Write250(folder, "cone", Cone);
    struct Case {
        const char* what;
        const char* date;
        bool eastBrighter;
    };
    const Case cases[] = {
        {"at 08:00 the sun stands in the east", "/+3805010800", true},
        {"at 16:00 the sun stands in the west", "/+3805011600", false},
    };
    for (const Case& c : cases) {
        const Picture picture = Draw(folder, "cone", FacingNorth(data, c.date));
        ASSERT_EQ(picture.width, 640) << c.what;
        // Facing north the east side is on the right; the rows of the cone's middle height.
        const double west = picture.MeanLuminance(220, 300, 84, 92);
        const double east = picture.MeanLuminance(340, 420, 84, 92);
        if (c.eastBrighter) EXPECT_GT(east, west + 4) << c.what;
        else EXPECT_GT(west, east + 4) << c.what;
    }
}

TEST(NaturalScene, AFlatPatchIsWaterAtAnyHeight) {
    fixtures::TempFolder folder;
    struct Case {
        const char* what;
        double height; // metres of the patch
    };
    const Case cases[] = {
        {"a lake just above the sea", 7.5},
        {"a lake at Yamanaka's height", 984},
        {"a lake high in the mountains", 2345.5},
    };
    for (const Case& c : cases) {
        // Rolling ground 40 to 80 m above the patch's height round a disc 2.5 km across, 5 km north;
        // the disc flat, or tilted by a metre in a kilometre.
        auto ground = [&](double latitude, double longitude, double tilt) {
            const double north = NorthOf(latitude), east = EastOf(longitude);
            const double r = std::hypot(north - 5000, east);
            if (r < 1250) return c.height + tilt * north / 1000;
            return c.height + 60 + 20 * std::sin(north / 700) * std::cos(east / 900);
        };
        const std::string flat = Write250(folder, "flat", [&](double la, double lo) { return ground(la, lo, 0); });
        const std::string tilted = Write250(folder, "tilted", [&](double la, double lo) { return ground(la, lo, 1); });
        const std::string eye = "/A" + std::to_string(static_cast<int>(c.height + 1500));
        auto slots = [&](const std::string& data) {
            return std::vector<std::string>{"NATURAL", data,      "/B35.4500", "/L138.3000", eye,    "/O0",
                                            "/Z30",    "/T-16.7", "/P30",      "/X320",      "/Y160"};
        };
        const std::array<int, 3> water = Draw(folder, "flat", slots(flat)).At(160, 80);
        const std::array<int, 3> land = Draw(folder, "tilted", slots(tilted)).At(160, 80);
        EXPECT_GT(water[2], water[1]) << c.what << ": water mirrors the blue sky";
        EXPECT_GT(water[2], water[0]) << c.what;
        EXPECT_GT(land[1], land[2]) << c.what << ": the tilted patch is green land";
    }
}

TEST(NaturalScene, GroundBeyondAPlainTakesTheSkysColourWithDistance) {
    fixtures::TempFolder folder;
    // A plain rolling by a few metres, and a wall 600 m high from 56 km north on.
    const std::string data = Write250(folder, "plain", [](double latitude, double longitude) {
        const double north = NorthOf(latitude), east = EastOf(longitude);
        if (north > 56000) return 600 + 30 * std::sin(east / 900);
        return 20 + 4 * std::sin(north / 1300) * std::sin(east / 1700);
    });
    struct Case {
        const char* what;
        const char* latitude; // DD.MMSS of the viewpoint
    };
    // The wall (at 36 deg 15' 16" N) 6, 21 and 46 km away.
    const Case cases[] = {{"6 km", "/B36.1202"}, {"21 km", "/B36.0355"}, {"46 km", "/B35.5024"}};
    double previous = 1e9;
    for (const Case& c : cases) {
        const Picture picture =
            Draw(folder, "plain",
                 {"NATURAL", data, c.latitude, "/L138.3000", "/C10", "/O0", "/Z20", "/T0.3", "/P80", "/X320", "/Y160"});
        ASSERT_EQ(picture.width, 320) << c.what;
        // The wall's top in the middle column: the first large step from the sky down.
        int top = -1;
        for (int y = 1; y < picture.height - 1 && top < 0; ++y) {
            const std::array<int, 3> a = picture.At(160, y - 1), b = picture.At(160, y + 1);
            if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 12) top = y;
        }
        ASSERT_GT(top, 5) << c.what;
        const std::array<int, 3> sky = picture.At(160, top - 4), wall = picture.At(160, top + 4);
        const double difference = std::abs(sky[0] - wall[0]) + std::abs(sky[1] - wall[1]) + std::abs(sky[2] - wall[2]);
        EXPECT_LT(difference, previous) << c.what << ": the wall comes nearer the sky's colour";
        previous = difference;
    }
}

// The share of the columns x0..x1 whose skyline has a dot between the sky above and the ground
// below it, a fifth to four fifths of the way. The skyline of a column is found from the top: the
// first dot that differs from the sky three rows above it by a third of the whole step from that
// sky to the ground four rows below it.
double BlendedSkylineShare(const Picture& picture, int x0, int x1) {
    auto difference = [](const std::array<int, 3>& a, const std::array<int, 3>& b) {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    };
    int skyline = 0, blended = 0;
    for (int x = x0; x <= x1; ++x) {
        int top = -1;
        for (int y = 3; y + 4 < picture.height && top < 0; ++y) {
            const int step = difference(picture.At(x, y - 3), picture.At(x, y + 4));
            if (step > 60 && difference(picture.At(x, y), picture.At(x, y - 3)) * 3 > step) top = y;
        }
        if (top < 0) continue;
        ++skyline;
        const std::array<int, 3> sky = picture.At(x, top - 3), ground = picture.At(x, top + 4);
        double span = 0;
        for (std::size_t c = 0; c < 3; ++c) span += (ground[c] - sky[c]) * (ground[c] - sky[c]);
        for (int y = top - 1; y <= top + 1; ++y) {
            const std::array<int, 3> dot = picture.At(x, y);
            double along = 0;
            for (std::size_t c = 0; c < 3; ++c) along += (dot[c] - sky[c]) * (ground[c] - sky[c]);
            const double share = along / span;
            if (share > 0.2 && share < 0.8) {
                ++blended;
                break;
            }
        }
    }
    return skyline > 0 ? static_cast<double>(blended) / skyline : 0;
}

TEST(NaturalScene, ASharpRidgeEdgeIsBlended) {
    fixtures::TempFolder folder;
    // A ridge with a knife-edge crest 10 km north, its crest rising slowly toward the east.
    const std::string data = Write250(folder, "ridge", [](double latitude, double longitude) {
        const double north = NorthOf(latitude), east = EastOf(longitude);
        const double crest = 900 + east / 20;
        return std::max(5.0, crest - std::abs(north - 10000) * 0.8);
    });
    std::vector<std::string> slots{"NATURAL", data,  "/B35.4500", "/L138.3000", "/C10", "/O0",
                                   "/Z30",    "/T3", "/P40",      "/X480",      "/Y160"};
    const double natural = BlendedSkylineShare(Draw(folder, "ridge", slots), 40, 440);
    slots[0] = "AUTO";
    const double colour = BlendedSkylineShare(Draw(folder, "ridge", slots), 40, 440);
    EXPECT_GE(natural, 0.4);
    EXPECT_GT(natural, colour + 0.2) << "the colour scene's skyline is stepped";
}

TEST(NaturalScene, EveryPathDrawsTheSamePicture) {
    fixtures::TempFolder folder;
    const std::string data = Write250(folder, "cone", Cone);
    const std::vector<std::string> slots = FacingNorth(data, "/+3805011000");
    const Picture oracle = Draw(folder, "straightforward", slots, RenderPath::Straightforward, 1);
    ASSERT_GT(oracle.bytes.size(), 54U);
    struct Case {
        const char* what;
        int threads;
    };
    for (const Case& c : {Case{"fast, one thread", 1}, Case{"fast, four threads", 4}}) {
        const Picture fast = Draw(folder, "fast", slots, RenderPath::Fast, c.threads);
        EXPECT_EQ(fast.bytes, oracle.bytes) << c.what;
    }
}

TEST(NaturalScene, ItsNightIsTheColourScenesNight) {
    fixtures::TempFolder folder;
    const std::string data = Write250(folder, "cone", Cone);
    // 2026-05-01 23:00, the sun far below the horizon.
    std::vector<std::string> slots = FacingNorth(data, "/+3805012300");
    const Picture natural = Draw(folder, "natural", slots);
    slots[0] = "AUTO";
    const Picture colour = Draw(folder, "colour", slots);
    ASSERT_GT(colour.bytes.size(), 54U);
    EXPECT_EQ(natural.bytes, colour.bytes);
}

// ---------------------------------------------------------------------------------------------
// Real views of Mt Fuji.

std::string RealData() {
    const std::filesystem::path folder = std::filesystem::path(KESTAL_SOURCE_DIR) / ".." / "shared" / "realdem";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return {};
    return std::filesystem::weakly_canonical(folder, error).string();
}

TEST(NaturalSceneOnRealData, AtDuskFromLakeYamanakaFujiIsDarkerThanTheSkyAboveIt) {
    const std::string real = RealData();
    if (real.empty()) GTEST_SKIP() << "no real data beside the project";
    fixtures::TempFolder folder;
    // 2026-12-20 16:25, the sun going down behind the mountain.
    const Picture picture = Draw(folder, "dusk",
                                 {"NATURAL", "/*MEM", "/R" + real + "/gsi50/", "/B35.2440", "/L138.5200", "/A1000",
                                  "/O240", "/Z50", "/T2", "/P60", "/X960", "/Y400", "/+3812201625"});
    ASSERT_EQ(picture.width, 960);
    // The summit lies about 6 degrees right of the centre: the mountain below the skyline there,
    // the sky above it.
    const int x0 = 560, x1 = 620;
    int skyline = -1;
    for (int y = 2; y < picture.height && skyline < 0; ++y)
        if (std::abs(picture.Luminance(590, y) - picture.Luminance(590, y - 2)) > 8) skyline = y;
    ASSERT_GT(skyline, 10);
    const double sky = picture.MeanLuminance(x0, x1, skyline - 10, skyline - 4);
    const double mountain = picture.MeanLuminance(x0, x1, skyline + 20, skyline + 60);
    EXPECT_LT(mountain, sky);
}

TEST(NaturalSceneOnRealData, LakeYamanakaSeenFromAboveIsWater) {
    const std::string real = RealData();
    if (real.empty()) GTEST_SKIP() << "no real data beside the project";
    fixtures::TempFolder folder;
    // From 1600 m above the sea over the lake's north-eastern shore, looking down to the south-west.
    const Picture picture = Draw(folder, "lake",
                                 {"NATURAL", "/*MEM", "/R" + real + "/gsi50/", "/B35.2500", "/L138.5400", "/A1600",
                                  "/O240", "/Z60", "/T-12", "/P30", "/X960", "/Y400"});
    ASSERT_EQ(picture.width, 960);
    const std::array<int, 3> lake = picture.At(800, 330), shore = picture.At(150, 330);
    EXPECT_GT(lake[2], lake[1]) << "water mirrors the sky";
    EXPECT_GT(lake[2], lake[0]);
    EXPECT_GT(shore[1], shore[2]) << "the forest beside it is green";
}

TEST(NaturalSceneOnRealData, MostOfFujisSkylineIsBlended) {
    const std::string real = RealData();
    if (real.empty()) GTEST_SKIP() << "no real data beside the project";
    fixtures::TempFolder folder;
    // From Fuji city, facing 10 degrees.
    const Picture picture = Draw(folder, "fuji",
                                 {"NATURAL", "/*MEM", "/R" + real + "/gsi50/", "/B35.1000", "/L138.4100", "/C20",
                                  "/O10", "/P60", "/X1280", "/Y650", "/T2"});
    ASSERT_EQ(picture.width, 1280);
    EXPECT_GE(BlendedSkylineShare(picture, 400, 1000), 0.4);
}

} // namespace
} // namespace kestal
