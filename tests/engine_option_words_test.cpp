// The option words "/PRECISE" and "/WGS84": how they are read, and that drawings without them keep
// every byte they had before the words existed.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_params.h"
#include "engine/run_engine.h"
#include "platform/screen_console.h"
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
        return ReadFile(folder_.Path() + "/" + engine_.picture.outcome.fileName);
    }

    fixtures::TempFolder folder_;
    std::optional<fixtures::InFolder> inFolder_;
    ScreenConsole console_;
    Engine engine_;
};

// Dated views in every colour mode, the sky alone and over terrain, with the fingerprints their
// pictures had before the option words were added. A change in any of them means a drawing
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
        {11941982878285595936ULL, 10789294392592967848ULL, 16809412924349628219ULL,
         16809412924349628219ULL, 10789294392592967848ULL, 13747210947804481604ULL},
        {11941982878285595936ULL, 12993177171977986756ULL, 12413415526525575957ULL,
         12413415526525575957ULL, 12993177171977986756ULL, 11434920531971193540ULL},
        {11941982878285595936ULL, 16664843068525002149ULL, 15699981468920334458ULL,
         15699981468920334458ULL, 16664843068525002149ULL, 17859688881726872004ULL},
        {4146838974061614318ULL, 4994488834414404321ULL, 10091284633134502404ULL,
         17009531296931604364ULL, 4616798393232573466ULL, 12770496145597197530ULL},
        {3245394289982443136ULL, 7642176799833621747ULL, 2907561472503928489ULL,
         13228736744015200811ULL, 1631653784796468323ULL, 11566333632829758059ULL},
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
