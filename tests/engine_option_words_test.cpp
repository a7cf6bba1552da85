// The option words "/PRECISE" and "/WGS84": how they are read, and that drawings without them keep
// every byte they had before the words existed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/data_source.h"
#include "engine/engine_params.h"
#include "engine/run_engine.h"
#include "platform/screen_console.h"
#include "tests/fixtures/format_writers.h"
#include "tests/fixtures/temp_folder.h"
#include "tests/render_scene.h"

namespace kestal {
namespace {

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// FNV-1a, 64 bits: a short fingerprint of a whole picture file.
std::uint64_t Fingerprint(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::uint8_t b : bytes) {
        hash ^= b;
        hash *= 1099511628211ULL;
    }
    return hash;
}

// A ridge of 1800 m north of the viewpoint on flat 400 m land, so that a terrain drawing shows
// sky, sun or moon and ground.
double RidgeTerrain(double latitude, double longitude) {
    const double dy = (latitude - 35.62) * 111000, dx = (longitude - 138.45) * 90000;
    return 400 + 1400 * std::exp(-(dy * dy) / (2 * 3000.0 * 3000.0) - (dx * dx) / (2 * 20000.0 * 20000.0));
}

class OptionWords : public ::testing::Test {
protected:
    void SetUp() override {
        inFolder_.emplace(folder_);
        ASSERT_TRUE(inFolder_->Entered());
        engine_.console = &console_;
    }
    void TearDown() override { inFolder_.reset(); }

    std::vector<std::uint8_t> Draw(const std::vector<std::string>& slots) {
        engine_.params = EngineParams{};
        for (std::size_t i = 0; i < slots.size(); ++i) engine_.params.slot[i + 1] = slots[i];
        engine_.memoryBudget = 1LL << 40;
        RunEngine(engine_);
        return ReadFile(folder_.Path() + "/" + engine_.outcome.fileName);
    }

    // The console line that begins with the given text, or an empty text.
    std::string LineStarting(const std::string& start) const {
        std::vector<std::string> lines = console_.ScrolledOff();
        for (int y = 1; y <= ScreenConsole::kLines; ++y) lines.push_back(console_.Line(y));
        for (const std::string& line : lines)
            if (line.rfind(start, 0) == 0) return line;
        return {};
    }

    fixtures::TempFolder folder_;
    std::optional<fixtures::InFolder> inFolder_;
    ScreenConsole console_;
    Engine engine_;
};

// A sharp cone of 1500 m on flat 300 m land at 35 deg 37' N 138 deg 27' E (on the data's datum).
double Cone(double latitude, double longitude) {
    const double dy = (latitude - (35 + 37.0 / 60)) * 111000, dx = (longitude - (138 + 27.0 / 60)) * 90600;
    return 300 + std::max(0.0, 1500 - std::hypot(dx, dy) * 0.8);
}

TEST_F(OptionWords, AreReadBeforeTheLettersInAnyCase) {
    struct Case {
        std::vector<std::string> slots;
        bool precise, wgs84;
        double viewDirection, farthest; // as the engine keeps them
        const char* what;
    };
    const Case cases[] = {
        {{"TUNNEL", "/PRECISE"}, true, false, 90, 150000, "the precise sky, not a distance"},
        {{"TUNNEL", "/WGS84"}, false, true, 90, 150000, "a WGS84 viewpoint, not a view to the west"},
        {{"TUNNEL", "-precise", "/wgs84"}, true, true, 90, 150000, "lower case and the minus sign"},
        {{"/Precise", "/P60"}, true, false, 90, 60000, "in slot 1, with a distance after it"},
        {{"TUNNEL", "/PRECISE /WGS84"}, true, true, 90, 150000, "both words in one slot"},
        {{"TUNNEL", "/WGS84 /P60"}, false, false, 0, 0, "a word with a letter option is the letter W"},
        {{"TUNNEL", "/WGS8"}, false, false, 0, 150000, "another word is the letter W"},
        {{"TUNNEL", "/PRECISE2"}, false, false, 90, 0, "another word is the letter P"},
        {{"TUNNEL"}, false, false, 90, 150000, "without the words, after drawings with them"},
    };
    for (const Case& c : cases) {
        engine_.params = EngineParams{};
        for (std::size_t i = 0; i < c.slots.size(); ++i) engine_.params.slot[i + 1] = c.slots[i];
        engine_.view = std::make_unique<ViewSpec>();
        InitViewSpec(*engine_.view);
        engine_.terrain.meshIndex.assign(kLatCodes, std::vector<std::uint16_t>(kLonCodes * 64, 0));
        ParseEngineParams(engine_);
        ResolveDataSource(engine_);
        EXPECT_EQ(engine_.settings.preciseSky, c.precise) << c.what;
        EXPECT_EQ(engine_.settings.wgs84Viewpoint, c.wgs84) << c.what;
        EXPECT_DOUBLE_EQ(engine_.view->viewDirection, c.viewDirection) << c.what;
        if (c.farthest != 0) {
            EXPECT_DOUBLE_EQ(engine_.view->farthestDistance, c.farthest) << c.what;
        }
    }
}

TEST_F(OptionWords, AWgs84ViewpointLandsWhereItsTokyoDatumTwinDoes) {
    render_test::WriteSemTerrain(folder_.Path(), 35.4, 35.8, 138.2, 138.7, Cone);
    const std::string data = "/R" + folder_.DataFolder();
    const std::vector<std::string> view = {"/C2", "/P30", "/N", "/Z30", "/T2", "/X320", "/Y120", "/V3"};
    const auto drawFrom = [&](std::vector<std::string> where) {
        where.insert(where.begin(), {"AUTO", data});
        where.insert(where.end(), view.begin(), view.end());
        return Draw(where);
    };
    // 35 deg 34' 00" N 138 deg 27' 00" E on the Tokyo datum is 35 deg 34' 12" N 138 deg 26' 48" E
    // on WGS84 by the shifts the engine draws the GSI data with.
    const std::vector<std::uint8_t> tokyo = drawFrom({"/B35.3400", "/L138.2700"});
    const std::vector<std::uint8_t> wgs84 = drawFrom({"/WGS84", "/B35.3412", "/L138.2648"});
    ASSERT_FALSE(tokyo.empty());
    EXPECT_EQ(LineStarting("視点の位置.北緯"), "視点の位置.北緯 :   35度34分12秒 WGS84");
    EXPECT_EQ(LineStarting("視点の位置.東経"), "視点の位置.東経 :  138度26分48秒 WGS84");
    const std::vector<std::uint8_t> misread = drawFrom({"/B35.3412", "/L138.2648"});
    EXPECT_EQ(LineStarting("視点の位置.北緯"), "視点の位置.北緯 :   35度34分12秒");
    ASSERT_EQ(tokyo.size(), wgs84.size());
    EXPECT_TRUE(tokyo == wgs84) << "the cone is drawn the same from both";
    EXPECT_FALSE(tokyo == misread) << "read on the Tokyo datum, the WGS84 numbers stand 370 m away";
}

// A height typed with "/A" is above sea level on either datum: the datum word moves the latitude
// and longitude only. The eye once stood 39 m low on WGS84, the datum's height shift taken off.
TEST_F(OptionWords, AHeightAboveSeaLevelStaysAboveSeaLevelOnWgs84) {
    render_test::WriteSemTerrain(folder_.Path(), 35.4, 35.8, 138.2, 138.7, Cone);
    const std::string data = "/R" + folder_.DataFolder();
    Draw({"AUTO", data, "/B35.3412", "/L138.2648", "/A500", "/X64", "/Y16", "/P20", "/WGS84"});
    EXPECT_NE(LineStarting("視点の位置.高さ").find("  500.0 m above sea level"), std::string::npos)
        << LineStarting("視点の位置.高さ");
    Draw({"AUTO", data, "/B35.3412", "/L138.2648", "/A500", "/X64", "/Y16", "/P20"});
    EXPECT_NE(LineStarting("視点の位置.高さ").find("  500.0 m above sea level"), std::string::npos)
        << LineStarting("視点の位置.高さ");
}

TEST_F(OptionWords, TheUsgsDataAreOnWgs84Already) {
    fixtures::WriteDcwFile(folder_.Path() + "/HAITI.BIL", 4, [](double latitude, double longitude) {
        const double dy = (latitude - 18.56) * 111000, dx = (longitude - (-72.25)) * 105000;
        return 300 + std::max(0.0, 1200 - std::hypot(dx, dy) * 0.5);
    });
    const std::vector<std::string> view = {"DCW",  "/*USGS", "/RHAITI.BIL", "/B18.3000", "/L-72.1500", "/C2",
                                           "/P30", "/N",     "/Z40",        "/X320",     "/Y120"};
    const std::vector<std::uint8_t> plain = Draw(view);
    std::vector<std::string> given = view;
    given.push_back("/WGS84");
    ASSERT_FALSE(plain.empty());
    EXPECT_TRUE(plain == Draw(given));
}

// Dated views in every colour mode, the sky alone and over terrain, with the fingerprints their
// pictures had before the option words were added (the painted views over the ridge as they are
// since the ground next to the viewer is drawn as a surface). A change in any of them means a drawing
// without the words no longer gives the same picture.
struct KeptPicture {
    std::vector<std::string> slots;
    std::uint64_t fingerprint;
};

TEST_F(OptionWords, DrawingsWithoutTheWordsKeepTheirBytes) {
    render_test::WriteSemTerrain(folder_.Path(), 35.3, 36.0, 138.0, 139.0, RidgeTerrain);
    const std::string data = "/R" + folder_.DataFolder();
    const std::vector<std::string> views[] = {
        // the full moon rising, stars and planets
        {"TUNNEL", "/B35.3000", "/L138.2700", "/O67", "/T7", "/Z40", "/X320", "/Y120", "/+3812241800"},
        // a crescent in the evening
        {"TUNNEL", "/B35.3000", "/L138.2700", "/O250", "/T8", "/Z60", "/X320", "/Y120", "/+3703011900"},
        // the low sun
        {"TUNNEL", "/B35.3000", "/L138.2700", "/O235", "/T2", "/Z40", "/X320", "/Y120", "/+3812201600"},
        // over the ridge at dusk and at moonrise
        {"AUTO", data, "/B35.3000", "/L138.2700", "/C20", "/P60", "/N", "/T2", "/Z60", "/X320", "/Y120",
         "/+3812201625"},
        {"AUTO", data, "/B35.3000", "/L138.2700", "/A450", "/P60", "/O67", "/T3", "/Z60", "/X320", "/Y120",
         "/+3812241800"},
    };
    const char* modes[] = {"/V1", "/V2", "/V3", "/V4", "/V5", "/V6"};
    const std::uint64_t expected[std::size(views)][std::size(modes)] = {
        {11941982878285595936ULL, 10789294392592967848ULL, 16809412924349628219ULL, 16809412924349628219ULL,
         10789294392592967848ULL, 13747210947804481604ULL},
        {11941982878285595936ULL, 12993177171977986756ULL, 12413415526525575957ULL, 12413415526525575957ULL,
         12993177171977986756ULL, 11434920531971193540ULL},
        {11941982878285595936ULL, 16664843068525002149ULL, 15699981468920334458ULL, 15699981468920334458ULL,
         16664843068525002149ULL, 17859688881726872004ULL},
        {4146838974061614318ULL, 1647012616865713396ULL, 9607157035146886907ULL, 12559279545091525195ULL,
         1329538149407549363ULL, 3521301672202934922ULL},
        {3245394289982443136ULL, 17146115281787691241ULL, 2907561472503928489ULL, 13228736744015200811ULL,
         12885717099190367928ULL, 11566333632829758059ULL},
    };
    for (std::size_t v = 0; v < std::size(views); ++v) {
        for (std::size_t m = 0; m < std::size(modes); ++m) {
            std::vector<std::string> slots = views[v];
            slots.push_back(modes[m]);
            const std::vector<std::uint8_t> picture = Draw(slots);
            ASSERT_FALSE(picture.empty()) << "view " << v << " " << modes[m];
            EXPECT_EQ(Fingerprint(picture), expected[v][m]) << "view " << v << " " << modes[m];
        }
    }
}

} // namespace
} // namespace kestal
