/*
 * Checks the conversion of a height raster to 250 m, 50 m and DCW files by reading the written
 * files back. PlaneRaster fills a raster from the formula in Plane, GeographicSource wraps it, and
 * a ConvertTo function writes into a temporary folder. The mesh files are then read through
 * ReaderRig and the DCW file through DcwValue, and their nodes are compared with Plane at the
 * node's own position, so no stored reference files are needed. The result's error is asserted
 * empty before its list of written files is used. The last tests cover regions outside a format's
 * range, the output folder and the lookup of DCW table rows.
 */
#include "tools/dem_convert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/usgs_dcw.h"
#include "terrain/gsi_mesh.h"
#include "tests/fixtures/temp_folder.h"
#include "tools/tests/tool_test_support.h"

namespace kestal::tools {
namespace {

namespace fs = std::filesystem;
using testing::ReaderRig;

// A smooth landscape in WGS84: every node of the tests gets its own height, and bilinear
// interpolation between pixel centres reproduces it exactly.
double Plane(double latitude, double longitude) { return 300 + 3000 * (latitude - 34.3) + 2000 * (longitude - 138.6); }

// A raster of 1″ pixels whose pixel centres span box, holding the plane.
DemRaster PlaneRaster(const GeoBox& box) {
    constexpr double step = 1.0 / 3600;
    DemRaster raster;
    // Both edges of the box are pixel centres, hence the extra one: 0.06° is 216 steps and gives
    // 217 pixels. Rounding is needed because the quotient is seldom a whole number in floating
    // point, and cutting it off could lose a row or column.
    raster.columns = static_cast<int>(std::lround((box.east - box.west) / step)) + 1;
    raster.rows = static_cast<int>(std::lround((box.north - box.south) / step)) + 1;
    // The origin is the outer corner of the north-west pixel, half a pixel beyond its centre.
    // Without this shift every height would lie half a pixel away from where Plane puts it.
    raster.originX = box.west - step / 2;
    raster.originY = box.north + step / 2;
    raster.pixelWidth = step;
    raster.pixelHeight = -step;
    raster.noData = -32767;
    // Values go row by row from the north, matching the negative pixel height;
    // NoDataInTheSourceStaysNoData relies on this order when it indexes by j * columns + i.
    for (int j = 0; j < raster.rows; ++j)
        for (int i = 0; i < raster.columns; ++i)
            raster.values.push_back(static_cast<float>(Plane(box.north - j * step, box.west + i * step)));
    return raster;
}

// A positive margin shrinks the box here and widens it in Outside. Points within the margin of an
// edge are therefore neither inside nor outside, and the tests leave them unchecked, as rounding
// could put them on either side.
bool Inside(const GeoBox& box, double latitude, double longitude, double margin) {
    return latitude > box.south + margin && latitude < box.north - margin && longitude > box.west + margin &&
           longitude < box.east - margin;
}
bool Outside(const GeoBox& box, double latitude, double longitude, double margin) {
    return latitude < box.south - margin || latitude > box.north + margin || longitude < box.west - margin ||
           longitude > box.east + margin;
}

std::string NameOf(const std::string& path) { return fs::path(path).filename().string(); }

// Sorted, so that the comparison with an expected list does not depend on the order in which the
// files were written. The expected lists must be in sorted order themselves.
std::vector<std::string> Names(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    names.reserve(paths.size());
    for (const std::string& p : paths) names.push_back(NameOf(p));
    std::sort(names.begin(), names.end());
    return names;
}

// One node read back: inside the source's box it holds the source's height, outside it no data.
// Counts the nodes with data; false (with a failure) when the node is wrong.
bool CheckNode(const char* what, const std::string& name, int r, int j, double latitude, double longitude, float h,
               const GeoBox& box, int& withData) {
    // Counted by position, before the height is looked at, so the count tells how many nodes were
    // compared with the source.
    if (Inside(box, latitude, longitude, 1e-6)) {
        ++withData;
        // The files keep tenths of a metre, so rounding alone may shift a height by 0.05 m; the
        // last 0.001 leaves room for floating-point error.
        if (std::abs(h - Plane(latitude, longitude)) > 0.051) {
            ADD_FAILURE() << what << ": " << name << " row " << r << " column " << j << " holds " << h
                          << ", the source " << Plane(latitude, longitude);
            return false;
        }
    } else if (Outside(box, latitude, longitude, 1e-6) && !testing::IsNoData(h)) {
        ADD_FAILURE() << what << ": " << name << " row " << r << " column " << j << " outside the source holds " << h;
        return false;
    }
    return true;
}

// Compares every node of a written 250 m file, read by the engine, with the source at the place
// where the engine draws the node. Returns the number of nodes with data.
int CheckSemFile(const std::string& folder, const std::string& name, const GeoBox& box, const char* what) {
    // The first four digits of the name are the mesh's latitude and longitude codes: 5238.SEM
    // gives a = 52 and c = 38.
    const int a = std::stoi(name.substr(0, 2)), c = std::stoi(name.substr(2, 2));
    ReaderRig rig(folder);
    int withData = 0;
    for (int r = testing::FirstSemRow(a); r < testing::FirstSemRow(a) + 320; ++r) {
        const std::vector<float> heights = rig.Sem(r, a, c);
        for (int j = 0; j < 320; ++j) {
            const double latitude = testing::Drawn250Latitude(r), longitude = testing::Drawn250Longitude(c, j);
            const float h = heights[static_cast<std::size_t>(j)];
            // Stops at the first wrong node, so that one misplaced file does not report thousands
            // of failures. The failure is already recorded by then; −1 only tells the caller that
            // the count is void.
            if (!CheckNode(what, name, r, j, latitude, longitude, h, box, withData)) return -1;
        }
    }
    return withData;
}

// The same for a written 50 m file (one second-level mesh).
int CheckMemFile(const std::string& folder, const std::string& name, const GeoBox& box, const char* what) {
    const int a = std::stoi(name.substr(0, 2)), c = std::stoi(name.substr(2, 2));
    // The fifth and sixth digits pick the second-level mesh, R to the north and C to the east. For
    // 523865.MEM they are 6 and 5, which means rows 1200 to 1399 and columns 1000 to 1199 of mesh
    // 5238.
    const int R = name[4] - '0', C = name[5] - '0';
    ReaderRig rig(folder);
    int withData = 0;
    for (int r = testing::FirstMemRow(a) + 200 * R; r < testing::FirstMemRow(a) + 200 * R + 200; ++r) {
        // The rig returns the row across the whole first-level mesh, so j counts from that mesh's
        // western edge and not from the file's.
        const std::vector<float> heights = rig.Mem(r, a, c);
        for (int j = 200 * C; j < 200 * C + 200; ++j) {
            const double latitude = testing::Drawn50Latitude(r), longitude = testing::Drawn50Longitude(c, j);
            const float h = heights[static_cast<std::size_t>(j)];
            if (!CheckNode(what, name, r, j, latitude, longitude, h, box, withData)) return -1;
        }
    }
    return withData;
}

// A source region and the files it must produce, no more and no fewer. The names are in sorted
// order because they are compared with the output of Names.
struct GsiCase {
    const char* what;
    bool sem; // else 50 m
    GeoBox box;
    std::vector<std::string> files;
};

// clang-format off
const GsiCase gsiCases[] = {
    {"250 m across two full meshes", true, {35.30, 138.93, 35.36, 139.02}, {"5238.SEM", "5239.SEM", "5338.SEM", "5339.SEM"}},
    {"250 m in a compact mesh", true, {34.55, 138.60, 34.60, 138.66}, {"5138.SEM"}},
    {"50 m across second-level meshes", false, {35.24, 138.73, 35.27, 138.76}, {"523865.MEM", "523866.MEM", "523875.MEM", "523876.MEM"}},
};
// clang-format on

TEST(ConvertDem, GsiNodesHoldTheSourceWhereTheEngineDrawsThem) {
    for (const GsiCase& c : gsiCases) {
        fixtures::TempFolder folder;
        const DemRaster raster = PlaneRaster(c.box);
        const HeightSource source = GeographicSource(raster);
        const ConversionResult result =
            c.sem ? ConvertToSem(source, folder.Path(), nullptr) : ConvertToMem(source, folder.Path(), nullptr);
        ASSERT_EQ(result.error, "") << c.what;
        EXPECT_EQ(Names(result.written), c.files) << c.what;
        int withData = 0;
        for (const std::string& path : result.written) {
            withData += c.sem ? CheckSemFile(folder.Path(), NameOf(path), c.box, c.what)
                              : CheckMemFile(folder.Path(), NameOf(path), c.box, c.what);
        }
        // Guards against a test that passes without comparing anything: if the nodes were all
        // placed outside the box, no height would be checked and the count would stay at zero.
        EXPECT_GT(withData, 100) << c.what;
    }
}

// Full files hold every mesh row; compact ones only the rows with data.
struct FormCase {
    // The box lies within the one mesh named, and a and c repeat the codes in its name. Latitude
    // codes are 1.5 times the degrees, so 35.10 to 35.20 gives 52.65 to 52.80, code 52; longitude
    // codes are the degrees less 100.
    GeoBox box;
    const char* mesh;
    int a, c;
};

constexpr FormCase formCases[] = {
    {{35.10, 138.20, 35.20, 138.30}, "5238.SEM", 52, 38},
    {{34.50, 138.20, 34.60, 138.30}, "5138.SEM", 51, 38},
    {{35.20, 139.20, 35.30, 139.30}, "5239.SEM", 52, 39},
};

TEST(ConvertDem, EachMeshTakesTheFormOfTheMeshMap) {
    // A 1020-byte header and 320 records of 1611 bytes, 516540 bytes in all.
    constexpr std::uintmax_t fullBytes = 1020 + 320 * 1611;
    for (const FormCase& c : formCases) {
        fixtures::TempFolder folder;
        const DemRaster raster = PlaneRaster(c.box);
        const ConversionResult result = ConvertToSem(GeographicSource(raster), folder.Path(), nullptr);
        ASSERT_EQ(result.error, "") << c.mesh;
        ASSERT_EQ(Names(result.written), std::vector<std::string>{c.mesh});
        const std::uintmax_t bytes = fs::file_size(result.written[0]);
        // Form 2 is a full mesh and 0 one without data; other values are taken as compact. A
        // source 0.1° high covers about 48 of the 320 rows, so a compact file is near 78000 bytes,
        // well below half the full size.
        if (GsiMeshForm(c.a, c.c) == 2) {
            EXPECT_EQ(bytes, fullBytes) << c.mesh << " is full in the mesh map";
        } else {
            ASSERT_NE(GsiMeshForm(c.a, c.c), 0);
            EXPECT_LT(bytes, fullBytes / 2) << c.mesh << " is compact in the mesh map; the source fills few rows";
        }
        // Fails both on 0, when no node fell inside the box, and on −1, when a node was wrong.
        EXPECT_GT(CheckSemFile(folder.Path(), c.mesh, c.box, c.mesh), 0);
    }
}

// Leaving out a mesh is not an error: the conversion succeeds, writes the remaining mesh and names
// the missing file in a note. The two form checks come first because the test means nothing if the
// mesh map differs.
TEST(ConvertDem, MeshesWithoutDataInTheMeshMapAreLeftOut) {
    // 33°12′..33°24′ N lies in latitude codes 49 (no 250 m data at 138° E) and 50 (compact).
    ASSERT_EQ(GsiMeshForm(49, 38), 0);
    ASSERT_NE(GsiMeshForm(50, 38), 0);
    fixtures::TempFolder folder;
    const DemRaster raster = PlaneRaster({33.20, 138.10, 33.40, 138.20});
    const ConversionResult result = ConvertToSem(GeographicSource(raster), folder.Path(), nullptr);
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(Names(result.written), std::vector<std::string>{"5038.SEM"});
    EXPECT_FALSE(fs::exists(fs::path(folder.Path()) / "4938.SEM"));
    ASSERT_EQ(result.notes.size(), 1u);
    EXPECT_NE(result.notes[0].find("4938.SEM"), std::string::npos) << result.notes[0];
}

TEST(ConvertDem, NoDataInTheSourceStaysNoData) {
    const GeoBox box{35.40, 138.40, 35.50, 138.50};
    DemRaster raster = PlaneRaster(box);
    // A hole of pixels without data around 35.45 N 138.45 E, some 40 pixels across.
    const GeoBox hole{35.445, 138.445, 35.455, 138.455};
    for (int j = 0; j < raster.rows; ++j)
        for (int i = 0; i < raster.columns; ++i) {
            // Pixel centres are recomputed with the step PlaneRaster uses, so the hole is cut at
            // exact pixels.
            const double latitude = box.north - j / 3600.0, longitude = box.west + i / 3600.0;
            if (Inside(hole, latitude, longitude, 0)) {
                raster.values[static_cast<std::size_t>(j * raster.columns + i)] = -32767;
            }
        }
    fixtures::TempFolder folder;
    ASSERT_EQ(ConvertToMem(GeographicSource(raster), folder.Path(), nullptr).error, "");
    ReaderRig rig(folder.Path());
    int holeNodes = 0, dataNodes = 0;
    const int a = 53, c = 38;
    // Mesh 5338 holds the whole box. A first-level mesh has 1600 rows and columns of 50 m nodes,
    // eight second-level meshes of 200 each way; every third row is sampled.
    for (int r = testing::FirstMemRow(a); r < testing::FirstMemRow(a) + 1600; r += 3) {
        const std::vector<float> heights = rig.Mem(r, a, c);
        for (int j = 0; j < 1600; ++j) {
            const double latitude = testing::Drawn50Latitude(r), longitude = testing::Drawn50Longitude(c, j);
            const float h = heights[static_cast<std::size_t>(j)];
            // A node within a pixel of the hole's edge may see a pixel of either side.
            if (Inside(hole, latitude, longitude, 1.0 / 3600)) {
                ++holeNodes;
                EXPECT_TRUE(testing::IsNoData(h)) << "row " << r << " column " << j << " holds " << h;
            } else if (Outside(hole, latitude, longitude, 1.0 / 3600) && Inside(box, latitude, longitude, 1e-6)) {
                ++dataNodes;
                EXPECT_NEAR(h, Plane(latitude, longitude), 0.051) << "row " << r << " column " << j;
            }
        }
    }
    // The hole spans only about 0.01° each way, so its nodes are few; both counts must be checked
    // or a misplaced hole would go unnoticed.
    EXPECT_GT(holeNodes, 20);
    EXPECT_GT(dataNodes, 1000);
}

// Reads value (row from the north, column) of a DCW file, big-endian 16-bit.
int DcwValue(const std::string& bytes, int columns, int fileRow, int column) {
    const std::size_t at =
        2 * (static_cast<std::size_t>(fileRow) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column));
    // The bytes are made unsigned first, as a negative char would spread its sign over the high
    // byte. Bytes 0x01 and 0x90 give 400; the cast to 16 bits then restores the sign, so 0xFFFF
    // reads as −1.
    return static_cast<std::int16_t>((static_cast<unsigned char>(bytes[at]) << 8) |
                                     static_cast<unsigned char>(bytes[at + 1]));
}

TEST(ConvertDem, DcwNodesHoldTheSourceInFeetOnTheirOwnGrid) {
    // Partly below sea level in the south-west corner, which the format keeps as no data.
    const GeoBox box{34.20, 138.50, 34.40, 138.70};
    const DemRaster raster = PlaneRaster(box);
    fixtures::TempFolder folder;
    const int tableRow = DcwTableRowOf("JN_DEM");
    const ConversionResult result = ConvertToDcw(GeographicSource(raster), tableRow, folder.Path(), nullptr);
    ASSERT_EQ(result.error, "");
    ASSERT_EQ(Names(result.written), std::vector<std::string>{"JN_DEM.BIL"});
    std::ifstream in(result.written[0], std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const DcwFileRow& file = kDcwFiles[static_cast<std::size_t>(tableRow)];
    // The whole table grid is written, however small the source. This must hold before DcwValue is
    // called, since it indexes the bytes unchecked.
    ASSERT_EQ(bytes.size(), 2u * static_cast<std::size_t>(file.columns) * static_cast<std::size_t>(file.rows));
    int withData = 0, belowSea = 0;
    for (int fileRow = 0; fileRow < file.rows; fileRow += 2) {
        // The 30″ grid's nodes lie on its lines, counted from the southern row and western column.
        const double latitude = file.south + (file.rows - 1 - fileRow) / 120.0;
        for (int j = 0; j < file.columns; j += 3) {
            const double longitude = file.west + j / 120.0;
            const int feet = DcwValue(bytes, file.columns, fileRow, j);
            // Heights from 0 to 1 m are left out, because they may round to 0 feet, which means no
            // data: 0.1 m is 0.33 feet. The tolerance below is half a foot, 0.1524 m, and a little
            // slack.
            if (Inside(box, latitude, longitude, 1e-6) && Plane(latitude, longitude) > 1) {
                ++withData;
                ASSERT_NEAR(feet * 0.3048, Plane(latitude, longitude), 0.1525)
                    << "file row " << fileRow << " column " << j;
            } else {
                // Counts the inside nodes at 1 m or lower. The south-west corner supplies them: at
                // 34.20 N 138.50 E the plane is 300 − 300 − 200 = −200 m.
                if (Inside(box, latitude, longitude, 1e-6)) ++belowSea;
                if (Outside(box, latitude, longitude, 1e-6) || Plane(latitude, longitude) < 0) {
                    ASSERT_EQ(feet, 0) << "file row " << fileRow << " column " << j;
                }
            }
        }
    }
    EXPECT_GT(withData, 50);
    EXPECT_GT(belowSea, 0);
}

struct OutsideCase {
    const char* what;
    char format; // 'S' 250 m, 'M' 50 m, 'D' DCW file JN_DEM
    GeoBox box;
};

// Each row breaks one limit. Latitude 51.50 gives code 77, one past 76, and longitude 157.20 gives
// code 57, one past 56.
constexpr OutsideCase outsideCases[] = {
    {"250 m, the Alps", 'S', {46.00, 8.00, 46.05, 8.05}},
    {"50 m, the Alps", 'M', {46.00, 8.00, 46.05, 8.05}},
    {"250 m, north of latitude code 76", 'S', {51.50, 140.00, 51.55, 140.05}},
    {"250 m, east of longitude code 56", 'S', {40.00, 157.20, 40.05, 157.25}},
    {"DCW Japan, the Alps", 'D', {46.00, 8.00, 46.05, 8.05}},
};

TEST(ConvertDem, ARegionOutsideAFormatsRangeIsAnError) {
    for (const OutsideCase& c : outsideCases) {
        fixtures::TempFolder folder;
        const DemRaster raster = PlaneRaster(c.box);
        const HeightSource source = GeographicSource(raster);
        const ConversionResult result = c.format == 'S'   ? ConvertToSem(source, folder.Path(), nullptr)
                                        : c.format == 'M' ? ConvertToMem(source, folder.Path(), nullptr)
                                                          : ConvertToDcw(source, 5, folder.Path(), nullptr);
        // The message must say that the region is outside, and the folder must stay empty, so a
        // refused conversion leaves no partial file behind.
        EXPECT_NE(result.error.find("outside"), std::string::npos) << c.what << ": " << result.error;
        EXPECT_TRUE(result.written.empty()) << c.what;
        EXPECT_TRUE(fs::is_empty(folder.Path())) << c.what;
    }
    // The Alps are inside the DCW file of the Alps.
    fixtures::TempFolder folder;
    const DemRaster raster = PlaneRaster(outsideCases[0].box);
    EXPECT_EQ(ConvertToDcw(GeographicSource(raster), DcwTableRowOf("ALPS.BIL"), folder.Path(), nullptr).error, "");
}

TEST(PrepareOutputFolder, MakesTheFolderOrSaysWhyNot) {
    fixtures::TempFolder folder;
    const std::string file = folder.Path() + "/plain-file";
    // The unnamed stream closes at the end of this statement, so the file is on disk before the
    // cases run.
    std::ofstream(file) << "not a folder";
    struct Case {
        std::string path;
        bool ok;
        const char* what;
    };
    const Case cases[] = {
        {folder.Path(), true, "an existing folder"},
        {folder.Path() + "/new/deeper", true, "a folder to be made"},
        {file, false, "a file"},
        {file + "/below", false, "below a file"},
    };
    for (const Case& c : cases) {
        const std::string error = PrepareOutputFolder(c.path);
        if (c.ok) {
            EXPECT_EQ(error, "") << c.what;
            EXPECT_TRUE(fs::is_directory(c.path)) << c.what;
        } else {
            // An error must name the path asked for; success is the empty string.
            EXPECT_NE(error.find(c.path), std::string::npos) << c.what << ": " << error;
        }
    }
}

TEST(DcwTableRowOf, ReadsARowNumberOrATableName) {
    struct Case {
        const char* text;
        int row;
    };
    // clang-format off
    constexpr Case cases[] = {
        {"0", 0}, {"6", 6}, {"7", -1}, {"JN_DEM", 5}, {"jn_dem.bil", 5}, {"JN_DEM.BIL", 5},
        {"alps", 0}, {"AF_LK_D2", 1}, {"HAITI.BIL", 4}, {"MADAGAS", 6}, {"FUJI", -1}, {"", -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Takes a row number from 0 to 6 or a table name in either case, with or without .BIL;
        // anything else, the empty text included, gives −1.
        const int row = DcwTableRowOf(c.text);
        EXPECT_EQ(row, c.row) << c.text;
        // One-character texts are row numbers, so the longer ones that were found are names. For
        // these the table's file name must lead back to the same row.
        if (row >= 0 && std::string(c.text).size() > 1) {
            EXPECT_EQ(DcwFileOf(kDcwFiles[static_cast<std::size_t>(row)].name, true), row) << c.text;
        }
    }
}

} // namespace
} // namespace kestal::tools
