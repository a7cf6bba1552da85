// The fast renderer against the straightforward one: the same picture, byte for byte, for every
// colour mode, both grids, views to every side and wider than half the horizon, an eye just above
// a slope, and on one thread or many. The pieces are compared too: samples made from the row and
// column tables, and triangles filled by runs of dots.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "render/row_sweep.h"
#include "render/surface_fill.h"
#include "render/view_geometry.h"
#include "tests/render_scene.h"

namespace kestal {
namespace {

using render_test::SceneOptions;

// The viewpoint of the fixture views. It is the centre of both generated terrains, so a view has
// about the same reach of ground to every side.
constexpr double kLatitude = 35.9, kLongitude = 138.5;

// Hills and ridges with steep flanks, a flat lake at 759 m (drawn as water) and a coast below 0.
double Landscape(double latitude, double longitude) {
    // Turns degrees into kilometres, about 111 to a degree of latitude and 90 to one of longitude
    // at this latitude. The lake is 0.8 km in radius and its centre lies some 4.3 km north-west of
    // the viewpoint, within reach of the 6 km views.
    const double lakeDistance = std::hypot((latitude - 35.93) * 111, (longitude - 138.47) * 90);
    if (lakeDistance < 0.8) return 759;
    // Waves of three lengths, from about 9 km down to little over 1 km, put broad hills and steep
    // small ridges into the same view. Their sum stays between -220 and 1220 m.
    double hills = 500 + 350 * std::sin(longitude * 60) * std::cos(latitude * 45) +
                   250 * std::sin(longitude * 170 + 1) * std::sin(latitude * 130) +
                   120 * std::cos(longitude * 400) * std::sin(latitude * 380);
    // A mountain range of up to 1800 m around 36.0 N, 138.6 E. Where the product of the cosines is
    // negative it adds nothing, so it never digs a valley.
    const double range = std::max(0.0, 1800 * std::cos((latitude - 36.0) * 9) * std::cos((longitude - 138.6) * 6));
    if (latitude < 35.75) hills -= 900; // the sea to the south
    // The floor of -5 m makes the sea bed flat. The drop of 900 m begins at 35.75, south of the 50
    // m terrain, so just the 250 m views can show the sea, about 17 km away.
    return std::max(-5.0, hills + range);
}

// The bounds are south, north, west and east. They lie at least 33 km from the viewpoint, so views
// of 30 km end inside the terrain.
const std::string& Terrain250() {
    return render_test::FolderWrittenOnce("fast-250", [](const std::string& path) {
        render_test::WriteSemTerrain(path, 35.6, 36.2, 138.1, 138.9, Landscape);
    });
}

// A smaller area for the finer grid: its edges are at least 6.6 km from the viewpoint, just beyond
// the 6 km that the 50 m views reach.
const std::string& Terrain50() {
    return render_test::FolderWrittenOnce("fast-50", [](const std::string& path) {
        render_test::WriteMemTerrain(path, 35.84, 35.96, 138.42, 138.58, Landscape);
    });
}

// Bearings and angles are in degrees, with 0 for north and 90 for east; heights and distances are
// in metres. The centre elevation has a default, so rows give one only when they look further
// down.
struct ViewCase {
    const char* what;
    SourceKind source;
    DrawMode mode;
    double bearing, pictureAngle, eyeHeight, farthest, turbidity;
    double centreElevation = -1.5;
};

// clang-format off
constexpr ViewCase kViews[] = {
    {"250 m, colour, facing north", SourceKind::Gsi, DrawMode::Colour, 0, 60, 300, 30000, 1},
    {"250 m, colour, facing east", SourceKind::Gsi, DrawMode::Colour, 90, 60, 300, 30000, 1},
    {"250 m, colour, facing west", SourceKind::Gsi, DrawMode::Colour, 270, 60, 300, 30000, 0},
    {"250 m, colour, facing south to the sea", SourceKind::Gsi, DrawMode::Colour, 180, 60, 300, 30000, 2},
    {"250 m, colour, wider than half the horizon", SourceKind::Gsi, DrawMode::Colour, 45, 220, 300, 30000, 1},
    {"250 m, colour, the whole horizon", SourceKind::Gsi, DrawMode::Colour, 10, 360, 300, 30000, 1},
    {"250 m, monochrome, facing east", SourceKind::Gsi, DrawMode::Monochrome, 100, 60, 300, 30000, 1},
    {"250 m, infrared, facing west", SourceKind::Gsi, DrawMode::Infrared, 260, 60, 300, 30000, 1},
    {"250 m, dawn, wide", SourceKind::Gsi, DrawMode::Dawn, 300, 180, 300, 30000, 1},
    {"250 m, sketch, facing north", SourceKind::Gsi, DrawMode::Sketch, 20, 60, 300, 30000, 1},
    {"250 m, line drawing, facing north", SourceKind::Gsi, DrawMode::LineDrawing, 0, 60, 300, 30000, 0},
    {"250 m, line drawing, wide", SourceKind::Gsi, DrawMode::LineDrawing, 45, 220, 300, 30000, 0},
    {"250 m, eye just above a slope, looking down", SourceKind::Gsi, DrawMode::Colour, 30, 90, 2, 30000, 1, -4},
    {"50 m, colour, facing north", SourceKind::Mesh50, DrawMode::Colour, 0, 60, 200, 6000, 1},
    {"50 m, colour, facing east", SourceKind::Mesh50, DrawMode::Colour, 90, 60, 200, 6000, 1},
    {"50 m, colour, facing west", SourceKind::Mesh50, DrawMode::Colour, 270, 60, 200, 6000, 1},
    {"50 m, colour, the whole horizon", SourceKind::Mesh50, DrawMode::Colour, 0, 360, 200, 6000, 1},
    {"50 m, monochrome, facing south", SourceKind::Mesh50, DrawMode::Monochrome, 180, 60, 200, 6000, 1},
    {"50 m, infrared, wide", SourceKind::Mesh50, DrawMode::Infrared, 135, 200, 200, 6000, 1},
    {"50 m, dawn, facing east", SourceKind::Mesh50, DrawMode::Dawn, 80, 60, 200, 6000, 1},
    {"50 m, sketch, facing west", SourceKind::Mesh50, DrawMode::Sketch, 250, 60, 200, 6000, 1},
    {"50 m, line drawing, facing north", SourceKind::Mesh50, DrawMode::LineDrawing, 350, 60, 200, 6000, 0},
    {"50 m, line drawing, facing east", SourceKind::Mesh50, DrawMode::LineDrawing, 90, 60, 200, 6000, 0},
    {"50 m, eye just above a slope, looking down", SourceKind::Mesh50, DrawMode::Colour, 200, 100, 2, 6000, 1, -4},
    {"50 m, line drawing, eye just above a slope", SourceKind::Mesh50, DrawMode::LineDrawing, 20, 100, 2, 6000, 0,
     -4},
};
// clang-format on

struct Drawing {
    RenderPath path;
    int threads;
    int blockRows = 0; // 0: the renderer's choice
};

// The render choices are set after SetUpScene, so the set-up cannot replace them, and before
// DrawTerrain, which uses them. The caller owns the returned engine and reads the finished picture
// from it.
std::unique_ptr<Engine> Draw(const SceneOptions& options, const std::string& folder, Drawing how) {
    auto engine = std::make_unique<Engine>();
    render_test::SetUpScene(*engine, options, folder);
    engine->render.path = how.path;
    engine->render.threads = how.threads;
    engine->render.blockRows = how.blockRows;
    DrawTerrain(*engine);
    return engine;
}

// The first dot where the two pictures differ, or "" when they are the same.
std::string FirstDifference(const Engine& expected, const Engine& actual, int W, int H) {
    struct Plane {
        const char* name;
        // A pointer to a member lets one loop go through all three colour planes. Its type must
        // match the declaration of the planes in ImagePlanes exactly.
        const std::array<std::vector<std::uint8_t>, kMaxHeight + 1> ImagePlanes::*plane;
    };
    const Plane planes[] = {{"blue", &ImagePlanes::blue}, {"green", &ImagePlanes::green}, {"red", &ImagePlanes::red}};
    for (const Plane& plane : planes) {
        // Compares H rows of W dots; rows and columns beyond the drawn size are not looked at.
        for (int y = 0; y < H; ++y) {
            const auto& a = (expected.picture.*plane.plane)[static_cast<std::size_t>(y)];
            const auto& b = (actual.picture.*plane.plane)[static_cast<std::size_t>(y)];
            for (int x = 0; x < W; ++x) {
                const auto i = static_cast<std::size_t>(x);
                // The message gives the expected value first and the drawn one second.
                if (a[i] != b[i])
                    return std::string(plane.name) + " plane, row " + std::to_string(y) + ", column " +
                           std::to_string(x) + ": " + std::to_string(a[i]) + " instead of " + std::to_string(b[i]);
            }
        }
    }
    return "";
}

// How many dots differ from the scene's sky (line drawing: how many line dots): a picture that
// shows no terrain proves nothing.
int TerrainDots(const Engine& engine, const SceneOptions& options) {
    int dots = 0;
    for (int y = 0; y < options.H; ++y)
        for (int x = 0; x < options.W; ++x) {
            const auto r = static_cast<std::size_t>(y), c = static_cast<std::size_t>(x);
            // Line drawings are black on a light ground, so a blue value of 0 marks a line dot; in
            // the other modes whatever is not sky counts as terrain.
            if (options.mode == DrawMode::LineDrawing) dots += engine.picture.blue[r][c] == 0;
            else dots += !render_test::IsSky(engine, y, x);
        }
    return dots;
}

// Turns a table row into a scene at the shared viewpoint, 640 x 200 dots. Options that a row does
// not name, such as the scene kind, keep their defaults.
SceneOptions OptionsOf(const ViewCase& view) {
    SceneOptions options;
    options.latitude = kLatitude;
    options.longitude = kLongitude;
    options.source = view.source;
    options.mode = view.mode;
    options.bearing = view.bearing;
    options.pictureAngle = view.pictureAngle;
    options.eyeHeight = view.eyeHeight;
    options.farthest = view.farthest;
    options.turbidity = view.turbidity;
    options.centreElevation = view.centreElevation;
    options.W = 640;
    options.H = 200;
    return options;
}

TEST(FastRenderer, DrawsTheStraightforwardPictureByteForByte) {
    for (const ViewCase& view : kViews) {
        const SceneOptions options = OptionsOf(view);
        const std::string& folder = view.source == SourceKind::Mesh50 ? Terrain50() : Terrain250();
        // The one-thread straightforward picture is drawn once per view and serves as the standard
        // for both thread counts.
        const auto oracle = Draw(options, folder, {RenderPath::Straightforward, 1});
        // 640 dots for a line drawing, an average of one per column, and 2560 for the other modes,
        // as many as four full rows.
        const int enough = options.mode == DrawMode::LineDrawing ? options.W : options.W * 4;
        // Comes before the comparison because two pictures of nothing but sky would be equal too.
        ASSERT_GT(TerrainDots(*oracle, options), enough) << view.what << ": the view shows no terrain";
        for (int threads : {1, 4}) {
            const auto fast = Draw(options, folder, {RenderPath::Fast, threads});
            EXPECT_EQ(FirstDifference(*oracle, *fast, options.W, options.H), "")
                << view.what << ", " << threads << " thread(s)";
        }
    }
}

// A picture 1 dot wider than a multiple of the bands, so that the bands differ in width.
TEST(FastRenderer, BandsOfUnequalWidthMeetWithoutASeam) {
    SceneOptions options = OptionsOf(kViews[0]);
    // 641 is a prime number, so no count of bands from 2 to 640 divides it evenly.
    options.W = 641;
    const auto oracle = Draw(options, Terrain250(), {RenderPath::Straightforward, 1});
    for (int threads : {2, 7, 15}) {
        const auto fast = Draw(options, Terrain250(), {RenderPath::Fast, threads});
        EXPECT_EQ(FirstDifference(*oracle, *fast, options.W, options.H), "") << threads << " threads";
    }
}

// The threads meet once per block of grid rows: one thread reads the block after next while the
// others sample the next block and sweep this one band by band. Blocks of every size, the last one
// short of the others, and any number of threads give the one-thread picture of the straightforward
// path, north and south passes, the near ground and the line drawing's edges included.
TEST(FastRenderer, BlocksOfRowsOfAnySizeGiveTheSamePicture) {
    for (const ViewCase& view : {kViews[0], kViews[4], kViews[11], kViews[13], kViews[16], kViews[22], kViews[23]}) {
        const SceneOptions options = OptionsOf(view);
        const std::string& folder = view.source == SourceKind::Mesh50 ? Terrain50() : Terrain250();
        const auto oracle = Draw(options, folder, {RenderPath::Straightforward, 1});
        for (const Drawing how :
             {Drawing{RenderPath::Fast, 1, 3}, Drawing{RenderPath::Fast, 3, 1}, Drawing{RenderPath::Fast, 2, 2},
              Drawing{RenderPath::Fast, 3, 5}, Drawing{RenderPath::Fast, 5, 13}, Drawing{RenderPath::Fast, 4, 64},
              Drawing{RenderPath::Fast, 16, 8}}) {
            const auto fast = Draw(options, folder, how);
            EXPECT_EQ(FirstDifference(*oracle, *fast, options.W, options.H), "")
                << view.what << ", " << how.threads << " thread(s), blocks of " << how.blockRows << " rows";
        }
    }
}

// The 50 m files of the fixture terrain with the LANDSAT colour picture beside each.
const std::string& LandsatTerrain() {
    return render_test::FolderWrittenOnce("fast-landsat", [](const std::string& path) {
        // The same bounds as Terrain50, so the heights and the colour pictures cover the same
        // ground.
        const double south = 35.84, north = 35.96, west = 138.42, east = 138.58;
        render_test::WriteMemTerrain(path, south, north, west, east, Landscape);
        // Fields of colour a few hundred metres across, so that neighbouring nodes differ.
        const fixtures::ColourFunction colour = [](double latitude, double longitude) {
            // Blue runs from 10 to 70, green from 60 to 180 and red from 40 to 140. All stay
            // within 0 to 255, so the casts to a byte lose nothing but the fraction.
            return fixtures::Bgr{static_cast<std::uint8_t>(40 + 30 * std::sin(latitude * 900)),
                                 static_cast<std::uint8_t>(120 + 60 * std::cos(longitude * 700)),
                                 static_cast<std::uint8_t>(90 + 50 * std::sin((latitude + longitude) * 400))};
        };
        // The outer squares are 2/3 of a degree high and 1 degree wide, numbered by latitude times
        // 1.5 and by longitude less 100. For these bounds 53.76 and 53.94 both give 53, and both
        // longitudes give 38, so one square is enough.
        for (int a = static_cast<int>(std::floor(south * 1.5)); a <= static_cast<int>(std::floor(north * 1.5)); ++a)
            for (int c = static_cast<int>(std::floor(west)) - 100; c <= static_cast<int>(std::floor(east)) - 100; ++c)
                for (int R = 0; R < 8; ++R)
                    for (int C = 0; C < 8; ++C) {
                        // Each square is split into 8 by 8 meshes of 1/12 by 1/8 degree. Mesh row
                        // 6 of square 53 starts at 53 / 1.5 + 6 / 12 = 35.833, and mesh column 3
                        // of square 38 at 138.375.
                        const double meshSouth = a / 1.5 + R / 12.0, meshWest = 100 + c + C / 8.0;
                        // Meshes wholly outside the bounds are left out. Rows 6 and 7 and columns
                        // 3 and 4 remain, which makes four pictures.
                        if (meshSouth > north || meshSouth + 1 / 12.0 < south) continue;
                        if (meshWest > east || meshWest + 1 / 8.0 < west) continue;
                        fixtures::WriteLandsatBmp(path, a, c, R, C, colour);
                    }
    });
}

// The LANDSAT scene takes each node's colour from the pictures beside the 50 m files, row by row as
// the heights: the fast path, which reads the next row while the sweeps draw, gives the same bytes.
TEST(FastRenderer, DrawsTheLandsatPictureByteForByte) {
    const struct {
        const char* what;
        double bearing, pictureAngle, eyeHeight, turbidity;
    } cases[] = {
        {"facing north", 0, 60, 200, 1},
        {"facing east, clear air", 90, 60, 200, 0},
        {"wide, facing south-west", 220, 200, 200, 1},
        {"eye just above a slope", 30, 100, 2, 1},
    };
    for (const auto& view : cases) {
        SceneOptions options;
        options.latitude = kLatitude;
        options.longitude = kLongitude;
        options.source = SourceKind::Mesh50;
        options.scene = SceneKind::Landsat;
        options.bearing = view.bearing;
        options.pictureAngle = view.pictureAngle;
        options.eyeHeight = view.eyeHeight;
        options.turbidity = view.turbidity;
        options.farthest = 6000;
        options.W = 640;
        options.H = 200;
        const auto oracle = Draw(options, LandsatTerrain(), {RenderPath::Straightforward, 1});
        ASSERT_GT(TerrainDots(*oracle, options), options.W * 4) << view.what << ": the view shows no terrain";
        // The pictures' colours reach the drawing: not every terrain dot is the grey of a missing one.
        int greenish = 0;
        for (int y = 0; y < options.H; ++y)
            for (int x = 0; x < options.W; ++x) {
                const auto r = static_cast<std::size_t>(y), c = static_cast<std::size_t>(x);
                greenish +=
                    !render_test::IsSky(*oracle, y, x) && oracle->picture.green[r][c] > oracle->picture.blue[r][c] + 20;
            }
        ASSERT_GT(greenish, options.W) << view.what << ": the colour pictures were not read";
        for (const Drawing how : {Drawing{RenderPath::Fast, 1}, Drawing{RenderPath::Fast, 4},
                                  Drawing{RenderPath::Fast, 3, 2}, Drawing{RenderPath::Fast, 2, 7}}) {
            const auto fast = Draw(options, LandsatTerrain(), how);
            EXPECT_EQ(FirstDifference(*oracle, *fast, options.W, options.H), "")
                << view.what << ", " << how.threads << " thread(s), blocks of " << how.blockRows << " rows";
        }
    }
}

// The 50 m fixture terrain reaching one mesh row further north, with two files of the mesh row
// north of the eye's (first read some blocks into a pass facing north) missing and cut short.
const std::string& Terrain50WithFaults() {
    return render_test::FolderWrittenOnce("fast-50-faults", [](const std::string& path) {
        render_test::WriteMemTerrain(path, 35.84, 36.06, 138.42, 138.58, Landscape);
        std::filesystem::remove(path + "/533874.MEM");
        std::filesystem::resize_file(path + "/533873.MEM", 30000);
    });
}

// The rows are read on several threads: the look-ups on one, the records of the files kept open
// on any. Whatever the threads and blocks, the picture is the straightforward one, and what the
// drawing's report and warnings are made of (the files missing, used and refused with their
// lines, and the list of missing files) is what one thread found.
TEST(FastRenderer, RowsReadOnManyThreadsFindTheSameFiles) {
    const std::string& folder = Terrain50WithFaults();
    for (const ViewCase& view : {kViews[13], kViews[16]}) {
        SceneOptions options = OptionsOf(view);
        options.farthest = 12000;
        const auto oracle = Draw(options, folder, {RenderPath::Straightforward, 1});
        ASSERT_GT(TerrainDots(*oracle, options), options.W * 4) << view.what << ": the view shows no terrain";
        const auto alone = Draw(options, folder, {RenderPath::Fast, 1});
        const TerrainState& found = alone->terrain;
        ASSERT_EQ(found.absentFiles.count(folder + "/533874.MEM"), 1U) << view.what;
        ASSERT_EQ(found.refusedFiles.count(folder + "/533873.MEM"), 1U) << view.what;
        ASSERT_GE(found.usedFiles.size(), 5U) << view.what;
        for (const Drawing how :
             {Drawing{RenderPath::Fast, 2}, Drawing{RenderPath::Fast, 8}, Drawing{RenderPath::Fast, 16},
              Drawing{RenderPath::Fast, 8, 1}, Drawing{RenderPath::Fast, 5, 3}, Drawing{RenderPath::Fast, 15, 13}}) {
            const auto fast = Draw(options, folder, how);
            const std::string what = std::string(view.what) + ", " + std::to_string(how.threads) +
                                     " threads, blocks of " + std::to_string(how.blockRows) + " rows";
            EXPECT_EQ(FirstDifference(*oracle, *fast, options.W, options.H), "") << what;
            EXPECT_EQ(fast->terrain.absentFiles, found.absentFiles) << what;
            EXPECT_EQ(fast->terrain.usedFiles, found.usedFiles) << what;
            EXPECT_EQ(fast->terrain.refusedFiles, found.refusedFiles) << what;
            EXPECT_EQ(fast->missingFiles.count, alone->missingFiles.count) << what;
            EXPECT_EQ(fast->missingFiles.entries, alone->missingFiles.entries) << what;
        }
    }
}

// Mt Fuji from the south on the real 50 m and 250 m data, 1280 x 650 dots, when they are there.
TEST(FastRenderer, DrawsTheRealTerrainByteForByte) {
    // The data is looked for beside the project folder, whose place the build gives as
    // KESTAL_SOURCE_DIR.
    const std::filesystem::path real = std::filesystem::path(KESTAL_SOURCE_DIR) / ".." / "shared" / "realdem";
    std::error_code error;
    // With an error code passed in, is_directory answers false for a missing path instead of
    // throwing, and the test is skipped.
    if (!std::filesystem::is_directory(real, error)) GTEST_SKIP() << "no real elevation data beside the project";
    struct RealCase {
        const char* what;
        SourceKind source;
        const char* folder;
        double latitude, longitude, eyeHeight, bearing, farthest;
        DrawMode mode;
    };
    const RealCase cases[] = {
        {"50 m from Fuji city", SourceKind::Mesh50, "gsi50", 35.1667, 138.6833, 20, 10, 60000, DrawMode::Colour},
        {"50 m line drawing from the foot", SourceKind::Mesh50, "gsi50", 35.3, 138.7, 50, 30, 30000,
         DrawMode::LineDrawing},
        {"250 m from Fuji city", SourceKind::Gsi, "gsi250", 35.1667, 138.6833, 20, 10, 60000, DrawMode::Colour},
    };
    for (const RealCase& c : cases) {
        SceneOptions options;
        options.latitude = c.latitude;
        options.longitude = c.longitude;
        options.source = c.source;
        options.mode = c.mode;
        options.eyeHeight = c.eyeHeight;
        options.bearing = c.bearing;
        options.farthest = c.farthest;
        options.turbidity = 1;
        options.W = 1280;
        options.H = 650;
        const std::string folder = (real / c.folder).string();
        const auto oracle = Draw(options, folder, {RenderPath::Straightforward, 1});
        // One terrain dot per column on average is enough here, 1280 in all, for the line drawing
        // as well as the colour views.
        ASSERT_GT(TerrainDots(*oracle, options), options.W) << c.what << ": the view shows no terrain";
        const auto fast = Draw(options, folder, {RenderPath::Fast, 4});
        EXPECT_EQ(FirstDifference(*oracle, *fast, options.W, options.H), "") << c.what;
    }
}

// ---------------------------------------------------------------------------------------------

bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

TEST(SampleFromTables, GivesEverySampleItsBits) {
    struct GridCase {
        const char* what;
        SourceKind source;
        int L, viewRow, viewCol;
    };
    const GridCase grids[] = {
        {"250 m", SourceKind::Gsi, 37, 900, 500},
        {"50 m", SourceKind::Mesh50, 37, 4500, 2400},
        {"30 seconds", SourceKind::Usgs, 0, 1200, 1500},
    };
    for (const GridCase& grid : grids) {
        Engine engine;
        SceneOptions options;
        options.source = SourceKind::NoTerrain;
        render_test::SetUpScene(engine, options, "");
        engine.settings.sourceKind = grid.source;
        engine.terrain.dcwFileIndex = 5;
        engine.terrain.L = grid.L;
        engine.terrain.viewRow = grid.viewRow;
        engine.terrain.viewCol = grid.viewCol;
        for (const std::uint8_t pass : {std::uint8_t{0}, std::uint8_t{1}}) {
            engine.view->passFlag = pass;
            for (int dr : {-700, -3, -1, 0, 1, 2, 500}) {
                const int r = grid.viewRow + dr;
                const RowGeometry row = RowGeometryOf(engine, r);
                for (int dc : {-900, -2, -1, 0, 1, 3, 1100}) {
                    const int c = grid.viewCol + dc;
                    const double height = 100 + 37.3 * dc - 11.1 * dr;
                    TerrainSample expected, actual;
                    SampleNode(engine, r, c, height, expected);
                    SampleFromTables(engine, row, ColumnGeometryOf(engine, c), r, c, height, actual);
                    const std::string where = std::string(grid.what) + ", pass " + std::to_string(pass) + ", node " +
                                              std::to_string(r) + "/" + std::to_string(c);
                    EXPECT_TRUE(SameBits(expected.latitude, actual.latitude)) << where;
                    EXPECT_TRUE(SameBits(expected.longitude, actual.longitude)) << where;
                    EXPECT_TRUE(SameBits(expected.X, actual.X) && SameBits(expected.Y, actual.Y) &&
                                SameBits(expected.Z, actual.Z))
                        << where;
                    EXPECT_TRUE(SameBits(expected.distance, actual.distance)) << where;
                    EXPECT_TRUE(SameBits(expected.distance,
                                         DistanceFromTables(*engine.view, row, ColumnGeometryOf(engine, c), height)))
                        << "distance alone, " << where;
                    EXPECT_TRUE(SameBits(expected.azimuth, actual.azimuth)) << where;
                    EXPECT_TRUE(SameBits(expected.elevation, actual.elevation)) << where;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Quads of every shape filled both ways in a small picture: long thin slivers, edges that are
// vertical or within a thousandth of a dot of it, corners on dot centres and on half dots, quads
// seen from behind, and quads reaching past the picture's edges and past +-90 degrees.

struct SmallScene {
    Engine engine;
    explicit SmallScene(DrawMode mode) {
        SceneOptions options;
        options.source = SourceKind::NoTerrain;
        options.mode = mode;
        options.W = 48;
        options.H = 40;
        options.pictureAngle = 200;
        options.turbidity = 1;
        render_test::SetUpScene(engine, options, "");
        engine.view->passFlag = 0;
        engine.terrain.N = 100;
        // Constant rows, the far one 20 above the near one, give both engines the same terrain
        // state before FillQuad, whichever column it reads. They are filled after SetUpScene so
        // that the set-up cannot overwrite them.
        engine.terrain.nearRow->fill(300);
        engine.terrain.farRow->fill(320);
    }
    // Goes backwards from a place in dots to the angles that lead there: in this picture of 48 x
    // 40 dots, x = 24 and y = 20 give an azimuth and elevation of 0. Places outside the picture
    // are allowed and give larger angles.
    TerrainSample At(double x, double y, float height, double distance) const {
        TerrainSample sample;
        sample.azimuth = (x - engine.settings.W / 2.0) / engine.settings.Hs;
        sample.elevation = (y - engine.settings.H / 2.0) / engine.settings.Vs;
        sample.height = height;
        sample.distance = distance;
        return sample;
    }
};

TEST(FillQuad, ByRunsPaintsTheDotsAndColoursOfTheDotByDotFill) {
    std::mt19937 random(14);
    std::uniform_real_distribution<double> place(-8, 56), nudge(-0.0015, 0.0015), height(0, 1500);
    std::uniform_int_distribution<int> pick(0, 9);
    auto coordinate = [&] {
        // Now and then a corner exactly on a dot or half a dot, as near terrain gives them.
        double value = place(random);
        switch (pick(random)) {
        case 0: return std::round(value);
        case 1: return std::round(value) + 0.5;
        default: return value;
        }
    };
    int painted = 0;
    for (int round = 0; round < 3000; ++round) {
        SmallScene slow(DrawMode::Colour), fast(DrawMode::Colour);
        slow.engine.render.path = RenderPath::Straightforward;
        fast.engine.render.path = RenderPath::Fast;
        double x[4], y[4];
        for (int i = 0; i < 4; ++i) {
            x[i] = coordinate();
            y[i] = coordinate();
        }
        // Some quads have left or right edges that are vertical, or vertical to within 0.001 dot.
        if (pick(random) < 3) x[2] = x[0] + (pick(random) < 5 ? 0 : nudge(random));
        if (pick(random) < 3) x[3] = x[1] + (pick(random) < 5 ? 0 : nudge(random));
        const float h[4] = {float(height(random)), float(height(random)), float(height(random)), float(height(random))};
        const double distance = pick(random) < 3 ? 900 : 25000;
        const TerrainSample FL = slow.At(x[0], y[0], h[0], distance), FR = slow.At(x[1], y[1], h[1], distance);
        const TerrainSample NL = slow.At(x[2], y[2], h[2], distance), NR = slow.At(x[3], y[3], h[3], distance);
        BandCanvas slowCanvas = WholePictureCanvas(slow.engine), fastCanvas = WholePictureCanvas(fast.engine);
        FillQuad(slow.engine, slowCanvas, 50, FL, FR, NL, NR);
        FillQuad(fast.engine, fastCanvas, 50, FL, FR, NL, NR);
        const std::string difference = FirstDifference(slow.engine, fast.engine, 48, 40);
        ASSERT_EQ(difference, "") << "quad " << round << ": FL " << x[0] << "," << y[0] << " FR " << x[1] << "," << y[1]
                                  << " NL " << x[2] << "," << y[2] << " NR " << x[3] << "," << y[3];
        for (int row = 0; row < 40; ++row) painted += !render_test::IsSky(slow.engine, row, 20);
    }
    EXPECT_GT(painted, 1000) << "the quads painted next to nothing";
}

} // namespace
} // namespace kestal
