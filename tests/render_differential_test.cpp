// Random views drawn both ways, by the fast path on a random number of threads and by the
// straightforward path on one: the colour planes and the depth plane must be the same, byte for
// byte, and the nodes that the fast path samples only in part, as lying beside the picture, must
// lie there. The views are drawn from a small terrain with a cliff, a lake and the data's edges close
// by, and from the real elevation data beside the project when it is there.
//
// KESTAL_RANDOM_VIEWS sets how many views are drawn (a few dozen unless set) and
// KESTAL_RANDOM_SEED the first view's seed; a failure names the seed of the view, which drawn alone
// (KESTAL_RANDOM_VIEWS=1, KESTAL_RANDOM_SEED=<seed>) shows the difference again.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/depth_plane.h"
#include "render/row_samples.h"
#include "render/row_sweep.h"
#include "tests/render_scene.h"

namespace kestal {
namespace {

using render_test::SceneOptions;

// A plateau that ends at a cliff some 600 m high, a valley with a lake at 420 m, rolling hills and
// the sea to the south: with the data's edges a few kilometres off every way.
double Relief(double latitude, double longitude) {
    const double lake = std::hypot((latitude - 35.88) * 111, (longitude - 138.52) * 90);
    if (lake < 0.6) return 420;
    double height = 450 + 200 * std::sin(longitude * 90) * std::cos(latitude * 70) +
                    90 * std::sin(longitude * 310 + 2) * std::sin(latitude * 270);
    if (longitude > 138.58 && latitude > 35.86) height += 650; // the plateau, ending at a cliff
    if (latitude < 35.78) height -= 700;                       // the sea
    return std::max(-3.0, height);
}

constexpr double kSouth250 = 35.70, kNorth250 = 36.00, kWest250 = 138.30, kEast250 = 138.72;
constexpr double kSouth50 = 35.85, kNorth50 = 35.93, kWest50 = 138.46, kEast50 = 138.62;

const std::string& Terrain250() {
    return render_test::FolderWrittenOnce("random-250", [](const std::string& path) {
        render_test::WriteSemTerrain(path, kSouth250, kNorth250, kWest250, kEast250, Relief);
    });
}

const std::string& Terrain50() {
    return render_test::FolderWrittenOnce("random-50", [](const std::string& path) {
        render_test::WriteMemTerrain(path, kSouth50, kNorth50, kWest50, kEast50, Relief);
    });
}

// Where the views stand: a box a little larger than the data, so that some stand at or beyond
// the data's edges.
struct Ground {
    const char* what;
    SourceKind source;
    std::string folder;
    double south, north, west, east; // degrees
    double gridSpacing;              // metres
};

std::vector<Ground> Grounds() {
    std::vector<Ground> grounds = {
        {"fixture 250 m", SourceKind::Gsi, Terrain250(), kSouth250, kNorth250, kWest250, kEast250, 250},
        {"fixture 50 m", SourceKind::Mesh50, Terrain50(), kSouth50, kNorth50, kWest50, kEast50, 50},
    };
    const std::filesystem::path real = std::filesystem::path(KESTAL_SOURCE_DIR) / ".." / "shared" / "realdem";
    std::error_code error;
    if (std::filesystem::is_directory(real / "gsi250", error))
        grounds.push_back(
            {"real 250 m", SourceKind::Gsi, (real / "gsi250").string(), 35.12, 35.52, 138.49, 138.96, 250});
    if (std::filesystem::is_directory(real / "gsi50", error))
        grounds.push_back(
            {"real 50 m", SourceKind::Mesh50, (real / "gsi50").string(), 35.12, 35.52, 138.49, 138.96, 50});
    return grounds;
}

struct RandomView {
    std::uint32_t seed;
    const Ground* ground;
    SceneOptions options;
    bool depth;    // keep the depth plane
    int threads;   // of the fast path
    int blockRows; // 0: the renderer's choice

    std::string Describe() const {
        std::ostringstream text;
        text << "seed " << seed << ": " << ground->what << ", " << options.latitude << " N " << options.longitude
             << " E, eye " << options.eyeHeight << " m, bearing " << options.bearing << ", angle "
             << options.pictureAngle << ", elevation " << options.centreElevation << ", farthest " << options.farthest
             << " m, " << options.W << " x " << options.H << ", mode " << static_cast<int>(options.mode)
             << (depth ? ", depth plane" : "") << ", " << threads << " thread(s), blocks of " << blockRows << " rows";
        return text.str();
    }
};

RandomView MakeView(std::uint32_t seed, const std::vector<Ground>& grounds) {
    std::mt19937 random(seed);
    auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    RandomView view{};
    view.seed = seed;
    view.ground = &grounds[static_cast<std::size_t>(pick(0, static_cast<int>(grounds.size()) - 1))];
    const Ground& ground = *view.ground;
    SceneOptions& options = view.options;
    options.source = ground.source;
    // A margin of two grid steps beyond the data on every side.
    const double margin = 2 * ground.gridSpacing / 111000;
    options.latitude = uniform(ground.south - margin, ground.north + margin);
    options.longitude = uniform(ground.west - margin, ground.east + margin);
    constexpr double kEyeHeights[] = {1, 2, 10, 60, 300, 1500};
    options.eyeHeight = kEyeHeights[pick(0, 5)];
    options.bearing = uniform(0, 360);
    constexpr double kAngles[] = {20, 45, 60, 90, 120, 180, 220, 360};
    options.pictureAngle = kAngles[pick(0, 7)];
    options.centreElevation = uniform(-12, 4);
    // Farthest distances from a few grid steps to beyond the data, short ones as often as long.
    options.farthest = ground.gridSpacing * std::exp(uniform(std::log(3.0), std::log(400.0)));
    constexpr DrawMode kModes[] = {DrawMode::Colour, DrawMode::Monochrome, DrawMode::Infrared,
                                   DrawMode::Dawn,   DrawMode::Sketch,     DrawMode::LineDrawing};
    options.mode = kModes[pick(0, 5)];
    options.turbidity = pick(0, 2);
    options.W = pick(16, 480);
    options.H = pick(8, 200);
    view.depth = pick(0, 1) == 1;
    view.threads = pick(1, 16);
    view.blockRows = pick(0, 3);
    return view;
}

std::unique_ptr<Engine> Draw(const RandomView& view, RenderPath path) {
    auto engine = std::make_unique<Engine>();
    render_test::SetUpScene(*engine, view.options, view.ground->folder);
    if (view.depth) AllocateDepthPlane(engine->picture, view.options.H);
    engine->render.path = path;
    engine->render.threads = path == RenderPath::Fast ? view.threads : 1;
    engine->render.blockRows = path == RenderPath::Fast ? view.blockRows : 0;
    engine->render.checkSkips = path == RenderPath::Fast;
    DrawTerrain(*engine);
    return engine;
}

// The first dot where the fast picture differs from the straightforward one, or "".
std::string FirstDifference(const Engine& expected, const Engine& actual, int W, int H) {
    const struct {
        const char* name;
        const std::array<std::vector<std::uint8_t>, kMaxHeight + 1>& a;
        const std::array<std::vector<std::uint8_t>, kMaxHeight + 1>& b;
    } planes[] = {{"blue", expected.picture.blue, actual.picture.blue},
                  {"green", expected.picture.green, actual.picture.green},
                  {"red", expected.picture.red, actual.picture.red}};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const auto row = static_cast<std::size_t>(y), column = static_cast<std::size_t>(x);
            for (const auto& plane : planes)
                if (plane.a[row][column] != plane.b[row][column])
                    return std::string(plane.name) + " plane, row " + std::to_string(y) + ", column " +
                           std::to_string(x) + ": " + std::to_string(plane.b[row][column]) + " instead of " +
                           std::to_string(plane.a[row][column]);
            const float a = DepthAt(expected.picture, y, x), b = DepthAt(actual.picture, y, x);
            if (std::bit_cast<std::uint32_t>(a) != std::bit_cast<std::uint32_t>(b))
                return "depth plane, row " + std::to_string(y) + ", column " + std::to_string(x) + ": " +
                       std::to_string(b) + " instead of " + std::to_string(a);
        }
    return "";
}

std::uint32_t FromEnvironment(const char* name, std::uint32_t otherwise) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return otherwise;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    return end != text && *end == '\0' ? static_cast<std::uint32_t>(value) : otherwise;
}

TEST(FastRendererAtRandom, DrawsTheStraightforwardPictureOfEveryView) {
    const std::vector<Ground> grounds = Grounds();
    const std::uint32_t views = FromEnvironment("KESTAL_RANDOM_VIEWS", 24);
    const std::uint32_t firstSeed = FromEnvironment("KESTAL_RANDOM_SEED", 1);
    std::uint32_t withTerrain = 0, mismatches = 0;
    for (std::uint32_t k = 0; k < views; ++k) {
        const RandomView view = MakeView(firstSeed + k, grounds);
        const auto oracle = Draw(view, RenderPath::Straightforward);
        const auto fast = Draw(view, RenderPath::Fast);
        const std::string difference = FirstDifference(*oracle, *fast, view.options.W, view.options.H);
        EXPECT_EQ(difference, "") << view.Describe();
        // The nodes the fast path gives only a place beside the picture lie there.
        EXPECT_EQ(fast->render.misplacedSkips, 0) << view.Describe();
        mismatches += difference.empty() ? 0 : 1;
        bool terrain = false;
        for (int y = 0; y < view.options.H && !terrain; ++y)
            for (int x = 0; x < view.options.W && !terrain; ++x)
                terrain = view.options.mode == DrawMode::LineDrawing
                              ? oracle->picture.blue[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == 0
                              : !render_test::IsSky(*oracle, y, x);
        withTerrain += terrain ? 1 : 0;
    }
    std::cout << "[ random views ] " << views << " drawn from seed " << firstSeed << ", " << withTerrain
              << " showing terrain, " << mismatches << " mismatch(es)\n";
    // Views that show nothing compare nothing: most of them must show terrain.
    EXPECT_GE(withTerrain * 2, views) << "most random views show no terrain";
}

// Views that the fast path drew wrong on some thread counts: short farthest distances by the cliff
// and at the data's edges, where the quad after a skip over nodes beyond the farthest distance,
// which spans the skipped columns, was passed over by bands beside which only its landing node's
// quad lay (and, on the real data, where a row kept another row's samples: see below).
struct EdgeView {
    const char* what;
    const char* ground; // as Grounds names it
    double latitude, longitude, eyeHeight, bearing, pictureAngle, centreElevation, farthest;
    int W, H;
    DrawMode mode;
};

// clang-format off
constexpr EdgeView kEdgeViews[] = {
    {"line drawing by the cliff, 780 m", "fixture 50 m", 35.9153, 138.573, 1, 101.088, 180, 1.89651, 779.757, 112, 182,
     DrawMode::LineDrawing},
    {"dawn above the cliff, 684 m", "fixture 50 m", 35.9171, 138.574, 60, 83.7681, 90, -6.61466, 684.235, 25, 81, DrawMode::Dawn},
    {"sketch toward the cliff, 1 km", "fixture 50 m", 35.9041, 138.565, 1, 98.4631, 120, 1.97621, 1047.71, 255, 69,
     DrawMode::Sketch},
    {"real 50 m, high over the data's east edge, 1.9 km", "real 50 m", 35.2642, 138.953, 1500, 204.526, 360, -6.56659,
     1873.07, 103, 76, DrawMode::Monochrome},
    {"real 50 m, at the data's south edge, 200 m", "real 50 m", 35.1235, 138.828, 60, 225.024, 120, -8.45262, 196.933, 112, 22,
     DrawMode::Colour},
};
// clang-format on

TEST(FastRendererAtTheEdges, DrawsTheStraightforwardPictureOnEveryThreadCount) {
    const std::vector<Ground> grounds = Grounds();
    for (const EdgeView& edge : kEdgeViews) {
        const auto ground = std::find_if(grounds.begin(), grounds.end(),
                                         [&](const Ground& g) { return std::string(g.what) == edge.ground; });
        if (ground == grounds.end()) continue; // the real data are not there
        RandomView view{};
        view.ground = &*ground;
        SceneOptions& options = view.options;
        options.source = view.ground->source;
        options.latitude = edge.latitude;
        options.longitude = edge.longitude;
        options.eyeHeight = edge.eyeHeight;
        options.bearing = edge.bearing;
        options.pictureAngle = edge.pictureAngle;
        options.centreElevation = edge.centreElevation;
        options.farthest = edge.farthest;
        options.W = edge.W;
        options.H = edge.H;
        options.mode = edge.mode;
        options.turbidity = 1;
        view.depth = true;
        const auto oracle = Draw(view, RenderPath::Straightforward);
        for (const int threads : {1, 2, 3, 8, 13})
            for (const int blockRows : {1, 2, 3}) {
                view.threads = threads;
                view.blockRows = blockRows;
                const auto fast = Draw(view, RenderPath::Fast);
                EXPECT_EQ(FirstDifference(*oracle, *fast, options.W, options.H), "")
                    << edge.what << ", " << threads << " thread(s), blocks of " << blockRows << " rows";
            }
    }
}

// A row with no node within reach of the farthest distance has no samples, even in the place of
// a row that had some: the sweep once took records past the row's samples for its corners.
TEST(HeldRows, ARowOutOfReachKeepsNoSamplesOfTheRowBeforeItInItsPlace) {
    for (const SourceKind source : {SourceKind::Gsi, SourceKind::Mesh50}) {
        Engine engine;
        SceneOptions options;
        options.source = source;
        options.farthest = 2000;
        render_test::SetUpScene(engine, options, source == SourceKind::Gsi ? Terrain250() : Terrain50());
        engine.view->passFlag = 0;
        const int columns = GridColumnCount(engine.terrain);
        HeldRows rows;
        rows.StartPass(engine, -2, columns + 1, 2, 2);
        // Place 0: the viewpoint's row, sampled round the viewpoint's column.
        rows.ChooseColumns(engine, 0, engine.terrain.viewRow, -2, columns + 1, 0);
        int first = 0, last = -1;
        rows.Sampled(0, first, last);
        ASSERT_LE(first, last) << "the viewpoint's row has no node within reach";
        ASSERT_NE(rows.Find(0, engine.terrain.viewCol), nullptr);
        // Place 2 takes place 0's records: a row 400 rows north, far beyond reach.
        rows.ChooseColumns(engine, 2, engine.terrain.viewRow + 400, -2, columns + 1, 0);
        rows.Sampled(2, first, last);
        EXPECT_GT(first, last) << "a row beyond reach has columns to sample";
        for (int c = -2; c <= columns + 1; ++c) {
            EXPECT_EQ(rows.Find(2, c), nullptr) << "column " << c << " of a row beyond reach has a sample";
            if (rows.Find(2, c) != nullptr) break;
        }
    }
}

} // namespace
} // namespace kestal
