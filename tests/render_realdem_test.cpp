// Mt Fuji drawn from the south by the command-line engine on real elevation data: the 250 m and
// 50 m meshes (Tokyo-datum grids) and the 30" USGS file of the same terrain. The summit must be
// drawn where the WGS84 ellipsoid and the refraction put the real summit, within what one node
// spacing of each grid can move it. The data lie beside the project (shared/realdem next to its
// folder) and are not part of it; without them the test skips itself.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/child_process.h"
#include "tests/fixtures/temp_folder.h"
#include "tests/independent_sight.h"

namespace kestal {
namespace {

using namespace independent;

double DegreesOf(int degrees, int minutes, double seconds) { return degrees + minutes / 60.0 + seconds / 3600; }

// The viewpoint as the options give it, in the data's own datum: Fuji city, 40 m above sea level.
constexpr int kViewLatitudeDegrees = 35, kViewLatitudeMinutes = 10;
constexpr int kViewLongitudeDegrees = 138, kViewLongitudeMinutes = 41;
constexpr double kEyeHeight = 40;

// ---------------------------------------------------------------------------------------------
// The picture: a cylindrical panorama, dots proportional to azimuth and elevation.

struct PanoramaView {
    int W = 1280, H = 650;        // dots
    double pictureAngle = 16;     // degrees across the width
    double bearing = 10;          // degrees from north through east, the picture's centre column
    double centreElevation = 9.5; // degrees, the picture's centre row

    // The options that draw this picture from the eye's place.
    std::vector<std::string> Slots() const {
        char text[7][32];
        std::snprintf(text[0], sizeof text[0], "/B%d.%02d00", kViewLatitudeDegrees, kViewLatitudeMinutes);
        std::snprintf(text[1], sizeof text[1], "/L%d.%02d00", kViewLongitudeDegrees, kViewLongitudeMinutes);
        std::snprintf(text[2], sizeof text[2], "/A%g", kEyeHeight);
        std::snprintf(text[3], sizeof text[3], "/O%g", bearing);
        std::snprintf(text[4], sizeof text[4], "/Z%g", pictureAngle);
        std::snprintf(text[5], sizeof text[5], "/T%g", centreElevation);
        std::snprintf(text[6], sizeof text[6], "/X%d", W);
        std::vector<std::string> slots(std::begin(text), std::end(text));
        slots.push_back("/Y" + std::to_string(H));
        return slots;
    }
    double DotsPerRadian() const { return W * (180 / kPi) / pictureAngle; }
    // Column and row (row 0 at the bottom) of a direction, before rounding to dots. The centre's
    // offsets are whole dots, as the engine keeps them.
    double Column(double azimuth) const {
        return azimuth * DotsPerRadian() + W / 2.0 - std::nearbyint(W / pictureAngle * bearing);
    }
    double Row(double elevation) const {
        return elevation * DotsPerRadian() + H / 2.0 - std::nearbyint(W / pictureAngle * centreElevation);
    }
};

// ---------------------------------------------------------------------------------------------
// The line drawing as written: a 1-bit BMP, rows from the bottom.

struct LinePicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> line; // 1 where a line dot is, row-major from the bottom row

    bool Line(int row, int column) const {
        return line[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(column)] != 0;
    }
};

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Reads a 1-bit, bottom-up BMP; a line dot is a dot whose palette colour is white. Empty when the
// file is missing or not of that kind.
std::optional<LinePicture> ReadLinePicture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 62 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
    const std::uint32_t dataOffset = Le32(b, 10), infoSize = Le32(b, 14);
    const auto width = static_cast<std::int32_t>(Le32(b, 18)), height = static_cast<std::int32_t>(Le32(b, 22));
    const unsigned bitCount = b[28] | (b[29] << 8);
    if (bitCount != 1 || width <= 0 || height <= 0) return std::nullopt;
    const std::size_t palette = 14 + infoSize;
    auto white = [&](int index) {
        const std::size_t at = palette + 4 * static_cast<std::size_t>(index);
        return b[at] == 255 && b[at + 1] == 255 && b[at + 2] == 255;
    };
    if (white(0) == white(1)) return std::nullopt;
    const int lineBit = white(1) ? 1 : 0;
    const std::size_t rowBytes = (static_cast<std::size_t>(width) + 31) / 32 * 4;
    if (b.size() < dataOffset + rowBytes * static_cast<std::size_t>(height)) return std::nullopt;

    LinePicture picture;
    picture.width = width;
    picture.height = height;
    picture.line.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const std::uint8_t byte =
                b[dataOffset + static_cast<std::size_t>(row) * rowBytes + static_cast<std::size_t>(column / 8)];
            const int bit = (byte >> (7 - column % 8)) & 1;
            picture.line[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(column)] = bit == lineBit ? 1 : 0;
        }
    }
    return picture;
}

struct Dot {
    double row, column;
};

// The top of the terrain within columns first..last: the highest row holding a line dot there,
// at the middle of that row's line dots. Empty when the columns hold no line at all.
std::optional<Dot> TopOfTerrain(const LinePicture& picture, int first, int last) {
    for (int row = picture.height - 1; row >= 0; --row) {
        int count = 0;
        double sum = 0;
        for (int column = first; column <= last; ++column) {
            if (picture.Line(row, column)) {
                ++count;
                sum += column;
            }
        }
        if (count > 0) return Dot{static_cast<double>(row), sum / count};
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Running the engine.

// Runs the command-line engine in folder with the given option slots; its console text goes to
// the file "console.txt" there. Returns the exit status, -1 when it did not run.
int RunEngineIn(const std::string& folder, const std::vector<std::string>& slots) {
    return fixtures::RunProgramInFolder(folder, KESTAL_ENGINE_EXE, slots, folder + "/console.txt");
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The real data beside the project; empty when they are not there.
std::string RealDataFolder() {
    const std::filesystem::path folder = std::filesystem::path(KESTAL_SOURCE_DIR) / ".." / "shared" / "realdem";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return {};
    return std::filesystem::weakly_canonical(folder, error).string();
}

// ---------------------------------------------------------------------------------------------

// The summit of Mt Fuji (WGS84) and its height above sea level.
constexpr GeodeticPoint kSummit{35.36083, 138.72722, 3776};

struct SourceCase {
    const char* what;
    const char* sourceSlot; // the source option, or "" for the engine's automatic choice
    const char* dataSlot;   // "/R" with the data's place, relative to the drawing's folder
    const char* dataFile;   // a file the source reads, within the real data
    double datumShiftNorth; // arc seconds from the data's datum to WGS84
    double datumShiftEast;
    double rowStep, columnStep; // arc seconds between grid nodes, north-south and east-west
};

// The GSI meshes are on the Tokyo-datum grid: a place's Tokyo latitude is 12" less and its
// longitude 12" more than its WGS84 ones, so a position given on that grid (the nodes, and the
// viewpoint of the options) lies at 12" more latitude and 12" less longitude in WGS84. The USGS
// file is on WGS84.
// clang-format off
constexpr SourceCase kSources[] = {
    {"250 m mesh, chosen by name", "/*GSI", "/Rdem/gsi250/x", "gsi250/5338.SEM", 12, -12, 7.5, 11.25},
    {"250 m mesh, found by the automatic choice", "", "/Rdem/gsi250/x", "gsi250/5338.SEM", 12, -12, 7.5,
     11.25},
    {"50 m mesh", "/*MEM", "/Rdem/gsi50/x", "gsi50/533817.MEM", 12, -12, 1.5, 2.25},
    {"30\" USGS file", "/*USGS", "/Rdem/usgs/JN_DEM.BIL", "usgs/JN_DEM.BIL", 0, 0, 30, 30},
};
// clang-format on

TEST(RealTerrain, MtFujiSummitIsDrawnWhereTheEllipsoidPutsIt) {
    const std::string realData = RealDataFolder();
    if (realData.empty()) GTEST_SKIP() << "no real elevation data beside the project";

    const PanoramaView view;
    auto drawAndFindSummit = [&](const SourceCase& c) {
        fixtures::TempFolder folder;
        ASSERT_FALSE(folder.Path().empty());
        // The data are reached through a short link, so that the "/R" slot stays short.
        std::filesystem::create_directory_symlink(realData, folder.Path() + "/dem");
        ASSERT_TRUE(std::filesystem::exists(realData + "/" + c.dataFile)) << c.dataFile;

        // Line drawing (white terrain lines on black), the summit at 22 km well inside the farthest
        // distance.
        std::vector<std::string> slots = {"FUJI", "/V1", "/P40", c.dataSlot};
        if (c.sourceSlot[0] != '\0') slots.emplace_back(c.sourceSlot);
        for (const std::string& slot : view.Slots()) slots.push_back(slot);
        const int status = RunEngineIn(folder.Path(), slots);
        const std::string console = ReadText(folder.Path() + "/console.txt");
        ASSERT_EQ(status, 0) << console;
        const std::optional<LinePicture> picture = ReadLinePicture(folder.Path() + "/FUJI.BMP");
        ASSERT_TRUE(picture.has_value()) << "no line drawing written\n" << console;
        ASSERT_EQ(picture->width, view.W);
        ASSERT_EQ(picture->height, view.H);

        // Where the real summit must appear.
        const GeodeticPoint eye{DegreesOf(kViewLatitudeDegrees, kViewLatitudeMinutes, c.datumShiftNorth),
                                DegreesOf(kViewLongitudeDegrees, kViewLongitudeMinutes, c.datumShiftEast), kEyeHeight};
        const Sight sight = SightOf(eye, kSummit);
        const double expectedColumn = view.Column(sight.azimuth), expectedRow = view.Row(sight.elevation);
        ASSERT_GT(expectedColumn, 0);
        ASSERT_LT(expectedColumn, view.W - 1);
        ASSERT_LT(expectedRow, view.H - 1);

        // The node that looks highest may lie up to one node spacing from the summit, and on slopes
        // no steeper than 45 degrees it is then at most that much lower; seen from the eye that is
        // spacing / distance, plus the dot.
        const double spacing = std::max(Radians(c.rowStep / 3600) * MeridianRadius(kSummit.latitude),
                                        Radians(c.columnStep / 3600) * PrimeVerticalRadius(kSummit.latitude) *
                                            std::cos(Radians(kSummit.latitude)));
        const double tolerance = spacing / sight.distance * view.DotsPerRadian() + 1;

        // The summit is the top of the terrain in a window well wider than the tolerance, so that a
        // summit drawn outside the tolerance is not found at the window's edge.
        const int first = std::max(0, static_cast<int>(std::floor(expectedColumn - 3 * tolerance)));
        const int last = std::min(view.W - 1, static_cast<int>(std::ceil(expectedColumn + 3 * tolerance)));
        const std::optional<Dot> top = TopOfTerrain(*picture, first, last);
        ASSERT_TRUE(top.has_value()) << "no terrain in columns " << first << ".." << last;
        EXPECT_LT(top->row, view.H - 1) << "the mountain runs out of the picture's top";

        const std::string figures = "expected column " + std::to_string(expectedColumn) + " row " +
                                    std::to_string(expectedRow) + ", drawn at column " + std::to_string(top->column) +
                                    " row " + std::to_string(top->row) + ", tolerance " + std::to_string(tolerance) +
                                    " dots, summit " + std::to_string(sight.distance) + " m away";
        EXPECT_NEAR(top->column, expectedColumn, tolerance) << figures;
        EXPECT_NEAR(top->row, expectedRow, tolerance) << figures;
    };
    for (const SourceCase& c : kSources) {
        SCOPED_TRACE(c.what);
        drawAndFindSummit(c);
    }
}

// The eye 2 m above Mt Fuji's summit (剣ヶ峯, given on WGS84): the ground under it is the terrain
// at that very place, between the 50 m nodes, so that facing north, where the summit is the
// highest ground, nothing of the crater's rim rises above the eye's horizontal. With the eye on
// the nearest node, some metres down the rim's inner side, the rim stood above it.
TEST(RealTerrain, FromMtFujisSummitTheRimStaysBelowTheEye) {
    const std::string realData = RealDataFolder();
    if (realData.empty()) GTEST_SKIP() << "no real elevation data beside the project";
    fixtures::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    std::filesystem::create_directory_symlink(realData, folder.Path() + "/dem");
    const int status = RunEngineIn(folder.Path(), {"FUJI", "/*MEM", "/Rdem/gsi50/x", "/WGS84", "/B35.2139",
                                                   "/L138.4339", "/C2", "/V1", "/T0", "/X640", "/Y200"});
    const std::string console = ReadText(folder.Path() + "/console.txt");
    ASSERT_EQ(status, 0) << console;
    const std::optional<LinePicture> picture = ReadLinePicture(folder.Path() + "/FUJI.BMP");
    ASSERT_TRUE(picture.has_value()) << console;
    // The picture's centre row is the eye's horizontal (/T0).
    int above = 0;
    for (int row = picture->height / 2 + 1; row < picture->height; ++row)
        for (int column = 0; column < picture->width; ++column) above += picture->Line(row, column) ? 1 : 0;
    EXPECT_EQ(above, 0) << "terrain above the eye's horizontal\n" << console;
    EXPECT_NE(console.find("視点の位置.高さ :    2.0 m"), std::string::npos) << console;
}

// The full circle from Mt Fuji's summit: where the passes meet at due east (column 961 of 1280) no
// dot column shows the farther ground through the near slope. The north pass's column past due
// east once did, for 20 rows below the horizon.
TEST(RealTerrain, TheFullCircleFromTheSummitHasNoCrack) {
    const std::string realData = RealDataFolder();
    if (realData.empty()) GTEST_SKIP() << "no real elevation data beside the project";
    fixtures::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    std::filesystem::create_directory_symlink(realData, folder.Path() + "/dem");
    const int status = RunEngineIn(folder.Path(), {"FUJI", "/*MEM", "/Rdem/gsi50/x", "/WGS84", "/B35.2139",
                                                   "/L138.4339", "/C2", "/Z360", "/T0", "/X1280", "/Y300"});
    ASSERT_EQ(status, 0) << ReadText(folder.Path() + "/console.txt");
    std::ifstream in(folder.Path() + "/FUJI.BMP", std::ios::binary);
    const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(b.size(), 54u);
    const std::uint32_t offset = Le32(b, 10);
    const int width = static_cast<int>(Le32(b, 18)), height = static_cast<int>(Le32(b, 22));
    ASSERT_EQ(width, 1280);
    ASSERT_EQ(b.size(), offset + static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(height));
    auto dot = [&](int x, int row) {
        return b.data() + offset +
               (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    };
    auto differ = [](const std::uint8_t* p, const std::uint8_t* q) {
        return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
    };
    // A dot unlike the dots three columns to either side, which are alike.
    for (int x : {319, 320, 321, 322, 959, 960, 961, 962, 963}) {
        int lone = 0;
        for (int row = 0; row < height / 2; ++row)
            if (differ(dot(x - 3, row), dot(x + 3, row)) < 12 && differ(dot(x - 3, row), dot(x, row)) > 30 &&
                differ(dot(x, row), dot(x + 3, row)) > 30)
                ++lone;
        EXPECT_LE(lone, 2) << "column " << x << " differs from the columns beside it in " << lone << " rows";
    }
}

// A height typed with "/A" on WGS84 is above sea level, as on the data's datum: at Fuji city
// "/A40" is 40 m above sea level on every grid.
TEST(RealTerrain, AHeightOnWgs84IsAboveSeaLevel) {
    const std::string realData = RealDataFolder();
    if (realData.empty()) GTEST_SKIP() << "no real elevation data beside the project";
    for (const SourceCase& c : kSources) {
        SCOPED_TRACE(c.what);
        fixtures::TempFolder folder;
        std::filesystem::create_directory_symlink(realData, folder.Path() + "/dem");
        std::vector<std::string> slots = {"FUJI", c.dataSlot, "/WGS84", "/B35.1000", "/L138.4100",
                                          "/A40", "/X64",     "/Y16",   "/P10"};
        if (c.sourceSlot[0] != '\0') slots.emplace_back(c.sourceSlot);
        ASSERT_EQ(RunEngineIn(folder.Path(), slots), 0);
        const std::string console = ReadText(folder.Path() + "/console.txt");
        EXPECT_NE(console.find("（標高表示）    :   40.0 m above sea level"), std::string::npos) << console;
    }
}

} // namespace
} // namespace kestal
