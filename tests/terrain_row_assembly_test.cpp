// Row assembly for every source: the Kashmir file, the USGS DCW files, the height correction and
// the sea-level step.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "core/height_columns.h"
#include "formats/kashmir_mesh.h"
#include "formats/usgs_dcw.h"
#include "platform/block_file.h"
#include "terrain/row_assembly.h"
#include "tests/terrain_test_support.h"

namespace kestal::testing {
namespace {

using fixtures::MeshForm;
// A height function that returns NaN stands for a mesh without data; the sea-level cases below use
// it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Names that match no known ending fall to row 5, and so does HAITI.BIL when the lookup is
// switched off. The match ignores case. XI.BIL counts as HAITI by its final letter, but I.BIL does
// not, so a base name of a single letter is not matched.
TEST(DcwFileOf, ClassifiesByTheLastLettersOfTheName) {
    struct Case {
        const char* name;
        bool enabled;
        int row;
    };
    // clang-format off
    const Case cases[] = {
        {"ALPS.BIL", true, 0},     {"AF_LK_D2.BIL", true, 1}, {"AF_LK_D3.BIL", true, 2},
        {"AF_LK_D4.BIL", true, 3}, {"HAITI.BIL", true, 4},    {"JN_DEM.BIL", true, 5},
        {"MADAGAS.BIL", true, 6},  {"haiti.bil", true, 4},    {"alps.bil", true, 0},
        {"madagas.bil", true, 6},  {"OTHER.BIL", true, 5},    {"CAPS.BIL", true, 0},
        {"HAITI.BIL", false, 5},   {"I.BIL", true, 5},        {"XI.BIL", true, 4},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(DcwFileOf(c.name, c.enabled), c.row) << c.name << " " << c.enabled;
}

TEST(DcwFileTable, ExtentsAgreeWithSizesAndSteps) {
    // Every file has 120 nodes per degree both ways, from its first to its last column and row.
    for (const DcwFileRow& file : kDcwFiles) {
        EXPECT_NEAR((file.east - file.west) * 120 + 1, file.columns, 1e-6) << file.name;
        EXPECT_NEAR((file.north - file.south) * 120 + 1, file.rows, 1e-6) << file.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Kashmir

// Writes a Kashmir data file of one record whose first row starts with the given three bytes.
void WriteKashmirRecord(const std::string& path, std::uint8_t x, std::uint8_t y, std::uint8_t z) {
    // Three bytes come before the first record. A record holds 40 rows of 40 heights, two heights
    // to three bytes, which makes 60 bytes a row and 2400 in total. The untouched zeros read as no
    // data.
    std::string data(3 + 2400, '\0');
    data[3] = static_cast<char>(x);
    data[4] = static_cast<char>(y);
    data[5] = static_cast<char>(z);
    std::ofstream(path, std::ios::binary) << data;
}

TEST(ReadKashmirRow, UnpacksTwelveBitPairs) {
    struct Case {
        std::uint8_t x, y, z;
        float first, second;
        const char* what;
    };
    // The first height is the low nibble of y followed by x, the second is z followed by the high
    // nibble of y. Stored values are one above the height so that 0 can mean no data: 0xC35 is
    // 3125, giving 3124 m, and 0x0F2 is 242, giving 241 m.
    const Case cases[] = {
        {0x35, 0x2C, 0x0F, 3124.0f, 241.0f, "stored 0xC35 and 0x0F2"},
        {0x00, 0x00, 0x00, kNoData, kNoData, "stored 0: no data"},
        {0x01, 0x00, 0x00, 0.0f, kNoData, "stored 1 is 0 m"},
        {0xFF, 0xFF, 0xFF, 4094.0f, 4094.0f, "the largest values"},
        {0x00, 0x01, 0x00, 255.0f, kNoData, "the low nibble of y belongs to the first height"},
        {0x00, 0x10, 0x00, kNoData, 0.0f, "the high nibble of y belongs to the second height"},
    };
    for (const Case& c : cases) {
        TerrainRig rig;
        const std::string path = rig.folder.Path() + "/K.MSH";
        WriteKashmirRecord(path, c.x, c.y, c.z);
        // Stops the test if the file does not open, as the reads that follow would then say
        // nothing about the unpacking.
        ASSERT_EQ(OpenBlockFile(rig.engine.terrain.blockFile, rig.engine.missingFiles, path), 0);
        // The index is addressed by latitude code minus 30, then by longitude code minus 22,
        // second-level row and second-level column in base 8. Its entries are record numbers
        // counted from 1, so 0 is free to mean that the mesh has no record.
        rig.engine.terrain.meshIndex[53 - 30][((39 - 22) * 8 + 0) * 8 + 0] = 1;
        // Row u = 0 of second-level mesh 533900 is 250 m grid row (53 - 51) * 320.
        ReadKashmirRow(rig.engine.terrain.blockFile, rig.engine.terrain.meshIndex, 640, 53, 39, 39, *rig.row);
        EXPECT_EQ(rig.At(0), c.first) << c.what;
        EXPECT_EQ(rig.At(1), c.second) << c.what;
    }
}

// The records are deliberately not in grid order, so a reader that worked out the place in the
// file from the mesh code instead of the index would return another mesh's heights.
TEST(ReadKashmirRow, RecordsComeFromTheIndex) {
    TerrainRig rig;
    // Record 1 is 533900, record 2 is 533946, record 3 is 523977.
    const auto files = fixtures::WriteKashmirFiles(rig.folder.Path(), "SEM.MSH", {"533900", "533946", "523977"}, Slope);
    ASSERT_EQ(OpenBlockFile(rig.engine.terrain.blockFile, rig.engine.missingFiles, files.data), 0);
    auto& index = rig.engine.terrain.meshIndex;
    index[53 - 30][((39 - 22) * 8 + 0) * 8 + 0] = 1;
    index[53 - 30][((39 - 22) * 8 + 4) * 8 + 6] = 2;
    index[52 - 30][((39 - 22) * 8 + 7) * 8 + 7] = 3;
    rig.Grid(SourceKind::Kashmir, 38, 40, 960);
    struct Case {
        int r;
        int column;
        bool hasData;
        const char* what;
    };
    // A second-level mesh covers 40 rows and 40 columns. For 533946 that means rows from 640 + 4 *
    // 40 = 800 and columns from 320 + 6 * 40 = 560, where 320 is the start of mesh 5339 in a grid
    // that begins at 5338.
    const Case cases[] = {
        {640, 320, true, "533900, southern row, western column"},
        {679, 359, true, "533900, northern row, eastern column"},
        {640 + 160, 320 + 240, true, "533946, its first node"},
        {640 + 199, 320 + 279, true, "533946, its last node"},
        {639, 320 + 280, true, "523977, northern row"},
        {640, 360, false, "533901 has no entry"},
        {640, 0, false, "mesh 5338 has no entries"},
    };
    for (const Case& c : cases) {
        // Clears the heights of the previous case, so a match cannot come from a row read earlier.
        rig.row->fill(12345.0f);
        AssembleRow(rig.engine, c.r, *rig.row);
        // This format keeps whole metres, so the expected height is rounded and may differ from
        // the slope by half a metre. Places without a record end up at the sea level.
        if (c.hasData)
            EXPECT_NEAR(rig.At(c.column), std::round(Slope(Node250Latitude(c.r), Node250Longitude(38, c.column))), 0.51)
                << c.what;
        else EXPECT_FLOAT_EQ(rig.At(c.column), rig.engine.settings.seaLevel) << c.what;
    }
}

TEST(ReadKashmirRow, ACutFileGivesNoDataWhereItEnds) {
    TerrainRig rig;
    const auto files = fixtures::WriteKashmirFiles(rig.folder.Path(), "SEM.MSH", {"533900"}, Slope);
    CutFile(files.data, 3 + 60 * 10 + 30); // ten rows and half of the eleventh
    ASSERT_EQ(OpenBlockFile(rig.engine.terrain.blockFile, rig.engine.missingFiles, files.data), 0);
    rig.engine.terrain.meshIndex[53 - 30][((39 - 22) * 8 + 0) * 8 + 0] = 1;
    ReadKashmirRow(rig.engine.terrain.blockFile, rig.engine.terrain.meshIndex, 640 + 9, 53, 39, 39, *rig.row);
    EXPECT_NEAR(rig.At(5), std::round(Slope(Node250Latitude(649), Node250Longitude(39, 5))), 0.51);
    // Row 10 is the one cut in half. Column 5 lies within its remaining 30 bytes, yet kNoData is
    // expected: an incomplete Kashmir row is dropped as a whole, unlike a DCW row, which keeps the
    // columns before the cut.
    for (int u : {10, 39}) {
        ReadKashmirRow(rig.engine.terrain.blockFile, rig.engine.terrain.meshIndex, 640 + u, 53, 39, 39, *rig.row);
        EXPECT_EQ(rig.At(5), kNoData) << "u = " << u;
    }
}

// ---------------------------------------------------------------------------------------------
// USGS DCW files

// Heights that give each node of HAITI.BIL its own whole number of feet.
double HaitiFeet(double latitude, double longitude) {
    // One row north adds 10 feet and one column east adds 1, so reading a neighbouring row or
    // column shows in the height. The final 1 keeps the south-western node above zero, which would
    // read as no data. Row 200, column 700 gives 2000 + 700 + 1 = 2701 feet.
    return static_cast<double>(10 * std::lround((latitude - 17) * 120) + std::lround((longitude + 75) * 120) + 1);
}
double HaitiHeight(double latitude, double longitude) { return HaitiFeet(latitude, longitude) * 0.3048; }

// Sets the engine up as if the given DCW file had been chosen: its table row, its bytes per row
// and a grid of exactly its size. The constructor does not touch the file, so a test must write it
// first, then call Open, then assemble rows.
struct DcwRig : TerrainRig {
    explicit DcwRig(int tableRow, const std::string& name) {
        const DcwFileRow& file = kDcwFiles[static_cast<std::size_t>(tableRow)];
        path = folder.Path() + "/" + name;
        engine.terrain.dcwFileIndex = tableRow;
        // A height takes two bytes and file rows follow each other without padding, so this is
        // also the distance between rows.
        engine.terrain.dcwRowBytes = 2 * file.columns;
        Grid(SourceKind::Usgs, 0, 0, file.columns, file.rows);
    }
    // A separate step because the file has to exist by then, and because the ASSERT macros work
    // only in functions that return void, which rules out the constructor.
    void Open() { ASSERT_EQ(OpenBlockFile(engine.terrain.blockFile, engine.missingFiles, path), 0); }
    std::string path;
};

TEST(AssembleRowUsgs, RowsCountNorthwardFromTheLastFileRow) {
    DcwRig rig(4, "HAITI.BIL");
    fixtures::WriteDcwFile(rig.path, 4, HaitiHeight);
    rig.Open();
    struct Case {
        int r;
        const char* what;
    };
    const Case cases[] = {
        {0, "the southern row, the file's last"}, {480, "the northern row, the file's first"}, {200, "inside"}};
    for (const Case& c : cases) {
        AssembleRow(rig.engine, c.r, *rig.row);
        for (int column : {0, 1, 700, 1320}) {
            // DCW nodes lie on the degree lines themselves, without the half-step offset of the
            // GSI grids, so row 0 is exactly 17 degrees north and column 0 exactly 75 degrees
            // west.
            const double latitude = 17.0 + c.r / 120.0, longitude = -75.0 + column / 120.0;
            EXPECT_NEAR(rig.At(column), HaitiFeet(latitude, longitude) * 0.3048, 1e-3)
                << c.what << ", column " << column;
        }
    }
    // Rows just below and just above the file, and one far beyond it, must become sea level
    // instead of being read from before the start or after the end of the file.
    for (int r : {-1, 481, 5000}) {
        AssembleRow(rig.engine, r, *rig.row);
        EXPECT_FLOAT_EQ(rig.At(0), rig.engine.settings.seaLevel) << "outside the file: r = " << r;
        EXPECT_FLOAT_EQ(rig.At(1320), rig.engine.settings.seaLevel) << "outside the file: r = " << r;
    }
}

TEST(AssembleRowUsgs, FeetBecomeMetresAndZeroIsNoData) {
    struct Case {
        std::uint16_t raw;
        SceneKind scene;
        float seaLevel;
        float expected;
        const char* what;
    };
    // Raw values are signed 16-bit feet: 0x0BB8 is 3000, giving 914.4 m, and 0xFFFF is -1. Low sea
    // levels are set so that raising to the sea level does not mask the outcome; the canyon case
    // needs -20000 because -32768 feet is about -9987 m.
    const Case cases[] = {
        {0x0BB8, SceneKind::Auto, -0.0005f, 914.4f, "3000 feet"},
        {0x0001, SceneKind::Auto, -0.0005f, 0.3048f, "one foot"},
        {0x0000, SceneKind::Auto, -100.0f, kNoData, "zero is no data"},
        {0xFFFF, SceneKind::Auto, -100.0f, kNoData, "below zero is no data"},
        {0xFFFF, SceneKind::Auto, -0.0005f, kNoData, "no data keeps its mark at any sea level"},
        {0xFFFF, SceneKind::Mars, -100.0f, -0.3048f, "Mars lies below zero"},
        {0x8000, SceneKind::Canyon, -20000.0f, -32768 * 0.3048f, "so does the canyon"},
        {0x0000, SceneKind::Canyon, -100.0f, 0.0f, "zero is a height on Mars and in the canyon"},
    };
    for (const Case& c : cases) {
        DcwRig rig(4, "HAITI.BIL");
        fixtures::WriteDcwFile(rig.path, 4, [](double, double) { return 100.0; });
        {
            // The southern row is the file's last; its column 3 gets the raw value.
            std::fstream file(rig.path, std::ios::binary | std::ios::in | std::ios::out);
            // Grid row 0 is file row 480, so 480 rows of 2 * 1321 bytes are skipped, then three
            // heights of two bytes: 1268160 + 6.
            file.seekp(2LL * 1321 * 480 + 2 * 3);
            // The heights are stored with the high byte first, whatever the byte order of the
            // machine that runs the test.
            const char bytes[2] = {static_cast<char>(c.raw >> 8), static_cast<char>(c.raw & 0xFF)};
            file.write(bytes, 2);
        }
        rig.engine.settings.sceneKind = c.scene;
        rig.engine.settings.seaLevel = c.seaLevel;
        rig.Open();
        AssembleRow(rig.engine, 0, *rig.row);
        // After assembly the mark may have been raised to the sea level, so IsNoData is asked with
        // that sea level in hand instead of comparing with kNoData.
        if (c.expected == kNoData) EXPECT_TRUE(IsNoData(rig.At(3), c.seaLevel)) << c.what << ": " << rig.At(3);
        else EXPECT_NEAR(rig.At(3), c.expected, 1e-3) << c.what;
        // The fixture rounds 100 m to 328 whole feet, which is 99.9744 m. Finding that in column 4
        // shows that the patched value did not spill over.
        EXPECT_NEAR(rig.At(4), std::round(100 / 0.3048) * 0.3048, 1e-3) << c.what << ": the next column";
    }
}

TEST(AssembleRowUsgs, TheWidestFileGivesItsWholeRow) {
    // AF_LK_D2.BIL has 6600 columns; a viewpoint near its eastern edge needs all of them.
    DcwRig rig(1, "AF_LK_D2.BIL");
    // Limits the fixture to a narrow band of latitude around the tested row, -10 degrees, and to
    // the longitudes the test samples.
    const fixtures::DcwWindow window{-10.05, -9.95, 5, 60};
    fixtures::WriteDcwFile(
        rig.path, 1, [](double, double longitude) { return 10 * longitude; }, window);
    rig.Open();
    // The difference in degrees may come out a hair below a whole number of steps, so it is
    // rounded and not truncated.
    const int r = static_cast<int>(std::lround((-10.0 - kDcwFiles[1].south) * 120));
    AssembleRow(rig.engine, r, *rig.row);
    // Column 6599 is the last of the row's 6600. A row buffer or read length made for a narrower
    // file would lose the eastern samples.
    for (int column : {0, 4800, 6000, 6599}) {
        const double longitude = kDcwFiles[1].west + column / 120.0;
        EXPECT_NEAR(rig.At(column), std::round(10 * longitude / 0.3048) * 0.3048, 1e-3) << "column " << column;
    }
}

// Here a row that is cut keeps the columns before the cut, and what lies after it becomes sea
// level.
TEST(AssembleRowUsgs, ACutFileGivesWhatItHolds) {
    DcwRig rig(4, "HAITI.BIL");
    fixtures::WriteDcwFile(rig.path, 4, HaitiHeight);
    // The file ends in the middle of file row 100 (grid row 380), after 600 of its columns.
    CutFile(rig.path, 2ULL * 1321 * 100 + 2 * 600 + 1);
    rig.Open();
    AssembleRow(rig.engine, 381, *rig.row);
    EXPECT_NEAR(rig.At(1000), HaitiHeight(17 + 381 / 120.0, -75 + 1000 / 120.0), 1e-3) << "a whole row";
    AssembleRow(rig.engine, 380, *rig.row);
    EXPECT_NEAR(rig.At(599), HaitiHeight(17 + 380 / 120.0, -75 + 599 / 120.0), 1e-3) << "before the cut";
    EXPECT_FLOAT_EQ(rig.At(600), rig.engine.settings.seaLevel) << "the cut column";
    EXPECT_FLOAT_EQ(rig.At(1320), rig.engine.settings.seaLevel) << "after the cut";
    AssembleRow(rig.engine, 0, *rig.row);
    EXPECT_FLOAT_EQ(rig.At(0), rig.engine.settings.seaLevel) << "a row beyond the end";
}

// ---------------------------------------------------------------------------------------------
// The correction and the sea level

TEST(AssembleRow, OneCellIsCorrectedOnTheGsiGrids) {
    struct Case {
        SourceKind source;
        int L, E, r;
        int column;
        bool corrected;
        const char* what;
    };
    // The cell is fixed on the ground, so its column moves with the grid's western edge: (37 - L)
    // * 320 + 208, which is 528 for L = 36 and 848 for L = 35. The last three cases check that the
    // same column in another grid, and the cell's neighbours to the south and east, are left
    // alone.
    const Case cases[] = {
        {SourceKind::Gsi, 37, 37, 1122, 208, true, "the corrected cell"},
        {SourceKind::Automatic, 36, 38, 1122, 320 + 208, true, "a wider grid"},
        {SourceKind::Kashmir, 35, 37, 1122, 640 + 208, true, "the Kashmir grid"},
        {SourceKind::Gsi, 38, 39, 1122, 208, false, "a grid east of the cell"},
        {SourceKind::Gsi, 37, 37, 1121, 208, false, "the row to the south"},
        {SourceKind::Gsi, 37, 37, 1122, 209, false, "the column to the east"},
    };
    for (const Case& c : cases) {
        TerrainRig rig;
        // 5437 holds the cell (36°20'15" N is latitude code 54); the file says 1000 m everywhere.
        const int a = 54;
        for (int lon = c.L; lon <= c.E; ++lon)
            fixtures::WriteSemFile(rig.folder.Path(), a, lon, MeshForm::Full, [](double, double) { return 1000.0; });
        rig.Grid(c.source, c.L, c.E, (c.E - c.L + 1) * 320);
        if (c.source == SourceKind::Kashmir) {
            // Row 1122 is 162 rows above the southern edge of latitude code 54, so it falls in
            // second-level row 162 / 40 = 4, and column 208 in second-level column 208 / 40 = 5.
            // That makes 543745 the one record the case needs.
            const auto files = fixtures::WriteKashmirFiles(rig.folder.Path(), "SEM.MSH", {"543745"},
                                                           [](double, double) { return 1000.0; });
            ASSERT_EQ(OpenBlockFile(rig.engine.terrain.blockFile, rig.engine.missingFiles, files.data), 0);
            rig.engine.terrain.meshIndex[a - 30][((37 - 22) * 8 + 4) * 8 + 5] = 1;
        }
        AssembleRow(rig.engine, c.r, *rig.row);
        // The files hold 1000 m throughout, so 3180 m can come only from the correction.
        EXPECT_FLOAT_EQ(rig.At(c.column), c.corrected ? 3180.0f : 1000.0f) << c.what;
    }
}

// No data and heights under the sea level end up the same after assembly. Zero stays zero at the
// default level because that level lies slightly below it.
TEST(AssembleRow, EverythingBelowTheSeaLevelIsRaisedToIt) {
    struct Case {
        float seaLevel;
        double height;
        float expected;
        const char* what;
    };
    // clang-format off
    const Case cases[] = {
        {100.0f, 50.0, 100.0f, "below"},       {100.0f, 100.0, 100.0f, "at the sea level"},
        {100.0f, 100.1, 100.1f, "above"},      {100.0f, kNaN, 100.0f, "no data"},
        {-0.0005f, kNaN, -0.0005f, "no data at the default sea level"},
        {-0.0005f, 0.0, 0.0f, "zero stays"},
    };
    // clang-format on
    for (const Case& c : cases) {
        TerrainRig rig;
        // A lambda cannot capture a member of c by its name alone, so the height is copied into a
        // local variable first.
        const double height = c.height;
        fixtures::WriteSemFile(rig.folder.Path(), 53, 39, MeshForm::Full, [height](double, double) { return height; });
        rig.Grid(SourceKind::Gsi, 39, 39, 320);
        rig.engine.settings.seaLevel = c.seaLevel;
        // Row 700 belongs to latitude code 53, which covers rows 640 to 959, so it comes from the
        // file just written.
        AssembleRow(rig.engine, 700, *rig.row);
        EXPECT_FLOAT_EQ(rig.At(100), c.expected) << c.what;
    }
}

// No file is written or opened here, so this source has to work without any reader.
TEST(AssembleRow, NoTerrainIsSeaLevelEverywhere) {
    TerrainRig rig;
    rig.Grid(SourceKind::NoTerrain, 0, 0, 100, 100);
    rig.engine.settings.seaLevel = 12.5f;
    AssembleRow(rig.engine, 0, *rig.row);
    for (int column : {0, 50, 99}) EXPECT_FLOAT_EQ(rig.At(column), 12.5f);
    EXPECT_EQ(rig.At(100), 12345.0f) << "only N columns are written";
}

TEST(AssembleRow, MeshesOutsideTheReadersRangesAreSeaLevel) {
    // A wide grid near the western edge of the codes: longitude codes 18 to 23.
    TerrainRig rig;
    // The mesh tables are indexed by longitude code minus 22, so codes 18 to 21 would give indices
    // -4 to -1 and have to be turned away before the lookup. Columns 0 and 1000 fall in codes 18
    // and 21; column 1919 is in code 23, which is within range but has no file here.
    rig.Grid(SourceKind::Gsi, 18, 23, 6 * 320);
    AssembleRow(rig.engine, 100, *rig.row);
    for (int column : {0, 1000, 1919}) EXPECT_FLOAT_EQ(rig.At(column), rig.engine.settings.seaLevel);
}

} // namespace
} // namespace kestal::testing
