// The GSI mesh readers: 250 m files full and compact, the 1 km fallback, the 50 m files with their
// row maps and folders, and the LANDSAT colour pictures.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "terrain/gsi_mesh.h"
#include "terrain/row_assembly.h"
#include "tests/terrain_test_support.h"

namespace kestal::testing {
namespace {

using fixtures::MeshForm;
// Height functions return NaN for a node without data. A written 250 m field then reads back as
// kNoData, and in a compact file a row that is NaN throughout gets no record.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Rounding to tenths moves a height by at most 0.05 m. The extra 0.001 leaves room for float
// arithmetic.
constexpr double kFieldTolerance = 0.051; // the files keep tenths of metres

// 250 m grid row of mesh row t (from the north) of latitude code a.
int RowOf(int a, int t) { return (a - 50) * 320 - 1 - t; }

TEST(GsiMeshForm, FollowsTheMeshMap) {
    struct Case {
        int a, c, form;
        const char* what;
    };
    // The values expected here are 2 for full files, 1 for compact files, 9 for the marked mesh
    // and 0 for no entry. Codes just outside the table must also give 0, so the lookup has to
    // check its bounds before indexing.
    const Case cases[] = {
        {53, 39, 2, "5339 has full files"},
        {52, 39, 1, "5239 has compact files"},
        {55, 37, 9, "5537 is marked 9"},
        {30, 36, 1, "the first digit of a line is latitude code 30"},
        {76, 56, 1, "the last digit of the last line"},
        {74, 56, 0, "7456 before it"},
        {29, 39, 0, "latitude code below the table"},
        {53, 57, 0, "longitude code beyond the table"},
    };
    for (const Case& c : cases) EXPECT_EQ(GsiMeshForm(c.a, c.c), c.form) << c.what;
}

// Goes through AssembleRow, so the step from grid row to latitude code is tested together with the
// reader. Rows 639 and 640 are neighbours on the grid but come from different files, 5238 and
// 5338.
TEST(ReadGsiRow, FullFilesGiveEveryNodeOfTheRow) {
    TerrainRig rig;
    fixtures::WriteSemFile(rig.folder.Path(), 52, 38, MeshForm::Full, Slope);
    fixtures::WriteSemFile(rig.folder.Path(), 53, 38, MeshForm::Full, Slope);
    fixtures::WriteSemFile(rig.folder.Path(), 50, 38, MeshForm::Compact, Slope);
    rig.Grid(SourceKind::Gsi, 38, 38, 320);
    struct Case {
        int r;
        const char* what;
    };
    // clang-format off
    const Case cases[] = {
        {640, "the southern row of latitude code 53"}, {959, "the northern row of latitude code 53"},
        {639, "the northern row of latitude code 52"}, {800, "inside mesh 5338"},
        {-1, "r = -1 is the northern row of latitude code 50"}, {-320, "the southern row of code 50"},
    };
    // clang-format on
    for (const Case& c : cases) {
        AssembleRow(rig.engine, c.r, *rig.row);
        // Both ends of the row and its middle are sampled, so a shift by one field or a short read
        // shows up as a wrong height.
        for (int column : {0, 1, 160, 318, 319})
            EXPECT_NEAR(rig.At(column), Slope(Node250Latitude(c.r), Node250Longitude(38, column)), kFieldTolerance)
                << c.what << ", column " << column;
    }
}

TEST(ReadGsiRow, MeshesOfAWideGridFillTheirOwnColumns) {
    TerrainRig rig;
    // The three files share one slope that runs on across their borders, so a mesh put into its
    // neighbour's columns gives heights that are off by a whole degree of longitude.
    for (int c = 38; c <= 40; ++c) fixtures::WriteSemFile(rig.folder.Path(), 54, c, MeshForm::Full, Slope);
    rig.Grid(SourceKind::Gsi, 38, 40, 960);
    const int r = RowOf(54, 17);
    AssembleRow(rig.engine, r, *rig.row);
    // Columns 319 and 320, and 639 and 640, are the pairs on either side of a mesh border: 5438
    // fills 0 to 319, 5439 fills 320 to 639 and 5440 the rest.
    for (int column : {0, 319, 320, 639, 640, 959})
        EXPECT_NEAR(rig.At(column), Slope(Node250Latitude(r), Node250Longitude(38, column)), kFieldTolerance)
            << "column " << column;
    EXPECT_EQ(rig.At(960), 12345.0f) << "the row is not written beyond its N columns";
}

// Calls ReadGsiRow directly, because AssembleRow would raise the no-data mark to the sea level and
// hide what the reader itself returned.
TEST(ReadGsiRow, HeightFieldsAreReadDigitByDigit) {
    // Each case puts one raw field at the start of mesh row 0 of a full file.
    struct Case {
        const char* field;
        float expected;
        const char* what;
    };
    // A field is five characters with weights 10000, 1000, 100, 10 and 1, counted in tenths of a
    // metre. In "0012A" the letter is 65 - 48 = 17, so the sum is 100 + 20 + 17 = 137 tenths, or
    // 13.7 m.
    const Case cases[] = {
        {"12345", 1234.5f, "four digits of metres and one of tenths"},
        {"00000", 0.0f, "zero"},
        {"09999", 999.9f, "below a thousand"},
        {"-9999", kNoData, "a minus sign first is no data"},
        {"-0000", kNoData, "whatever follows the minus sign"},
        {"0012A", 13.7f, "a letter counts as its code minus 48"},
    };
    for (const Case& c : cases) {
        TerrainRig rig;
        const std::string path =
            fixtures::WriteSemFile(rig.folder.Path(), 53, 39, MeshForm::Full, [](double, double) { return 1.0; });
        {
            // Opening for both input and output keeps the rest of the file, where output alone
            // would empty it. The block around the stream closes it, so the new bytes are on disk
            // before the reader opens the file.
            std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
            // The height fields start after 1020 bytes, with mesh row 0 first.
            file.seekp(1020);
            file.write(c.field, 5);
        }
        ReadGsiRow(rig.engine, RowOf(53, 0), 53, 39, 39, *rig.row);
        EXPECT_FLOAT_EQ(rig.At(0), c.expected) << c.what << ": " << c.field;
        // Column 1 still holds the 1 m written by the fixture, which shows that an odd field does
        // not disturb the reading of the one after it.
        EXPECT_FLOAT_EQ(rig.At(1), 1.0f) << c.what << ": the next field is its own";
    }
}

// A compact mesh whose rows t in [100, 199] and t > 300 have no data at all, and whose row 50 has
// data only in its western half.
double Holes(int a, double latitude, double longitude) {
    // Recovers the mesh row from the latitude. The mesh begins at a / 1.5 degrees, has 480 rows
    // per degree, and its nodes lie half a step inside their cells, so row t is at (319.5 - t) /
    // 480 above the southern edge. Rounding removes the floating-point error of the way back.
    const int t = static_cast<int>(std::lround(319.5 - (latitude - a / 1.5) * 480));
    if ((t >= 100 && t <= 199) || t > 300) return kNaN;
    // 139.5 degrees is the middle of a mesh of longitude code 39, so columns 0 to 159 keep their
    // heights and 160 to 319 have none. The row is still stored, since part of it has data.
    if (t == 50 && longitude > 139.5) return kNaN;
    return Slope(latitude, longitude);
}

// Stored rows are packed without gaps, so a row's place in the file is the number of stored rows
// before it. Rows 0 to 99 take records 0 to 99 and rows 200 to 300 take 100 to 200; without the
// row map, row 200 would be sought a hundred records too far on.
TEST(ReadGsiRow, CompactFilesFindTheirRowsThroughTheRowMap) {
    TerrainRig rig;
    const int a = 51, c = 39; // 5139 has compact files
    fixtures::WriteSemFile(rig.folder.Path(), a, c, MeshForm::Compact,
                           [](double lat, double lon) { return Holes(a, lat, lon); });
    struct Case {
        int t;
        bool stored;
        const char* what;
    };
    // clang-format off
    const Case cases[] = {
        {0, true, "the first record"},       {99, true, "before the gap"},
        {100, false, "the first row not stored"}, {199, false, "the last row not stored"},
        {200, true, "the first row after the gap takes record 100"},
        {300, true, "the last stored row"}, {301, false, "not stored"}, {319, false, "not stored"},
    };
    // clang-format on
    for (const Case& k : cases) {
        // Fills the row with a value that no case expects, so a row without a record passes only
        // if the reader really writes kNoData and does not just leave the array alone.
        rig.row->fill(12345.0f);
        ReadGsiRow(rig.engine, RowOf(a, k.t), a, c, c, *rig.row);
        for (int column : {0, 200, 319}) {
            if (k.stored)
                EXPECT_NEAR(rig.At(column),
                            Slope(fixtures::Grid250Latitude(a, k.t), fixtures::Grid250Longitude(c, column)),
                            kFieldTolerance)
                    << k.what << ", t = " << k.t << ", column " << column;
            else EXPECT_EQ(rig.At(column), kNoData) << k.what << ", t = " << k.t << ", column " << column;
        }
    }
    // Row 50 has a record with data on one side only, so here kNoData must come from the fields
    // themselves and not from the row map.
    ReadGsiRow(rig.engine, RowOf(a, 50), a, c, c, *rig.row);
    EXPECT_NEAR(rig.At(10), Slope(fixtures::Grid250Latitude(a, 50), fixtures::Grid250Longitude(c, 10)),
                kFieldTolerance);
    EXPECT_EQ(rig.At(300), kNoData) << "a stored row keeps its no-data fields";
}

TEST(ReadGsiRow, ARowMapSlotFollowsTheMeshBeingRead) {
    // 5139 and 5239 are compact meshes of one longitude: they share a slot of the row map table.
    TerrainRig rig;
    fixtures::WriteSemFile(rig.folder.Path(), 51, 39, MeshForm::Compact,
                           [](double lat, double lon) { return Holes(51, lat, lon); });
    // Rows 0 to 4 of this mesh, north of row 5, have no data. The added 1000 m tells its heights
    // apart from those of mesh 5139, which a mix-up of the two files would otherwise leave nearly
    // alike.
    fixtures::WriteSemFile(rig.folder.Path(), 52, 39, MeshForm::Compact, [](double lat, double lon) {
        return fixtures::Grid250Latitude(52, 5) < lat ? kNaN : Slope(lat, lon) + 1000;
    });
    struct Step {
        int a, t;
        double extra;
        bool stored;
    };
    // clang-format off
    const Step steps[] = {
        {51, 250, 0, true}, {52, 250, 1000, true}, {52, 3, 0, false}, {51, 250, 0, true}, {51, 150, 0, false},
        {52, 6, 1000, true},
    };
    // clang-format on
    for (const Step& s : steps) {
        ReadGsiRow(rig.engine, RowOf(s.a, s.t), s.a, 39, 39, *rig.row);
        // Computed for the steps without data too, but compared only when the row is stored.
        const double expected = Slope(fixtures::Grid250Latitude(s.a, s.t), fixtures::Grid250Longitude(39, 7)) + s.extra;
        if (s.stored) EXPECT_NEAR(rig.At(7), expected, kFieldTolerance) << "mesh " << s.a << "39, t = " << s.t;
        else EXPECT_EQ(rig.At(7), kNoData) << "mesh " << s.a << "39, t = " << s.t;
    }
}

// What the 1 km fallback gives at 250 m node (t, j) for heights that are linear in latitude and
// longitude: the bilinear interpolation between the 1 km cell centres reproduces the landscape
// exactly, except beyond the outermost centres, where the nearest centre's value holds.
double FromKilometreCells(int a, int c, int t, int j, bool clampWest, const fixtures::HeightFunction& height) {
    // A 1 km cell spans four 250 m nodes, so the centre of cell k lies at t = 4k + 1.5. Row 3
    // gives k = 0.375, between the first two centres; row 0 would give -0.375 and is held at 0,
    // and row 319 would give 79.375 and is held at 79.
    const double k = std::clamp((t - 1.5) / 4, 0.0, 79.0);
    const double i = clampWest ? std::clamp((j - 1.5) / 4, 0.0, 79.0) : std::min((j - 1.5) / 4, 79.0);
    // Turns cell numbers back into a position. Centre k = 0 lies 318 / 480 degree above the
    // southern edge, which is node latitude (319.5 - t) / 480 at t = 1.5, and centre i = 0 lies 2
    // / 320 degree east of the western edge.
    return height(a / 1.5 + (318 - 4 * k) / 480, 100 + c + (4 * i + 2) / 320);
}

TEST(ReadGsiRow, KilometreFilesAreInterpolatedBetweenCellCentres) {
    TerrainRig rig;
    fixtures::WriteTemFile(rig.folder.Path(), 53, 39, MeshForm::Full, false, Slope);
    // Rows 0, 1, 318 and 319 lie beyond the outermost cell centres and take the held value; 2 and
    // 317 are the first and last interpolated rows. The columns are chosen the same way.
    const int rows[] = {0, 1, 2, 3, 5, 6, 160, 317, 318, 319};
    const int columns[] = {0, 1, 2, 3, 4, 5, 6, 100, 316, 317, 318, 319};
    for (int t : rows) {
        ReadGsiRow(rig.engine, RowOf(53, t), 53, 39, 39, *rig.row);
        for (int j : columns)
            EXPECT_NEAR(rig.At(j), FromKilometreCells(53, 39, t, j, true, Slope), kFieldTolerance)
                << "t = " << t << ", column " << j;
    }
    // The status table is indexed by longitude code minus 22, then by latitude code minus 30.
    // Status 3 stands for the 1 km file, found after no 250 m file turned up.
    EXPECT_EQ(rig.engine.terrain.meshFileStatus[39 - 22][53 - 30], 3);
}

TEST(ReadGsiRow, TheWesternNeighbourWithoutItsOwnDataIsRefilled) {
    // Two meshes side by side, both from 1 km files: the western one's last two columns repeat its
    // last cell centre, and the eastern one interpolates them again across the boundary.
    TerrainRig rig;
    fixtures::WriteTemFile(rig.folder.Path(), 53, 38, MeshForm::Full, false, Slope);
    fixtures::WriteTemFile(rig.folder.Path(), 53, 39, MeshForm::Full, false, Slope);
    rig.Grid(SourceKind::Gsi, 38, 39, 640);
    const int t = 100, r = RowOf(53, t);
    AssembleRow(rig.engine, r, *rig.row);
    // Columns 318 to 321 lie between the western mesh's last cell centre, at 317.5, and the
    // eastern mesh's first, at 321.5. They match the slope only if both files take part. Columns 0
    // and 1 are left out because nothing lies west of them.
    for (int column : {2, 200, 317, 318, 319, 320, 321, 322, 500, 637})
        EXPECT_NEAR(rig.At(column), Slope(Node250Latitude(r), Node250Longitude(38, column)), kFieldTolerance)
            << "column " << column;
    // No mesh lies to the east, so column 639 repeats the last cell centre. The clamp on that side
    // works whatever clampWest says.
    EXPECT_NEAR(rig.At(639), FromKilometreCells(53, 39, t, 319, false, Slope), kFieldTolerance) << "the eastern edge";
}

TEST(ReadGsiRow, AWesternNeighbourWithItsOwnDataKeepsIt) {
    TerrainRig rig;
    // Rises from 2000 m to 5000 m across the mesh, so its last columns are near 4995 m. Any
    // blending with the eastern mesh's 100 m would miss the expected heights by far more than the
    // tolerance.
    auto west = [](double, double lon) { return 2000 + 3000 * (lon - 138); };
    fixtures::WriteSemFile(rig.folder.Path(), 53, 38, MeshForm::Full, west);
    fixtures::WriteTemFile(rig.folder.Path(), 53, 39, MeshForm::Full, false, [](double, double) { return 100.0; });
    rig.Grid(SourceKind::Gsi, 38, 39, 640);
    const int r = RowOf(53, 100);
    AssembleRow(rig.engine, r, *rig.row);
    for (int column : {318, 319})
        EXPECT_NEAR(rig.At(column), west(0, Node250Longitude(38, column)), kFieldTolerance) << "column " << column;
    // Column 330 is the eastern mesh's column 10, which shows that the 1 km file was really read
    // and the western columns were not kept simply for want of a neighbour.
    EXPECT_NEAR(rig.At(330), 100.0, kFieldTolerance);
}

// The three possible files get different heights, so the height read tells which of them was used,
// and the status tells what the reader remembered about it.
TEST(ReadGsiRow, FilesAreLookedForInOrderAndRemembered) {
    struct Case {
        bool sem, tem, av;
        int status;
        double expected;
        const char* what;
    };
    const Case cases[] = {
        {true, true, true, 2, 1000, "the 250 m file comes first"},
        {false, true, true, 3, 2000, "then the 1 km file"},
        {false, false, true, 4, 3000, "then the averaged 1 km file"},
        {false, false, false, 5, kNoData, "no file: no data"},
    };
    for (const Case& c : cases) {
        TerrainRig rig;
        const std::string& folder = rig.folder.Path();
        if (c.sem) fixtures::WriteSemFile(folder, 53, 39, MeshForm::Full, [](double, double) { return 1000.0; });
        if (c.tem) fixtures::WriteTemFile(folder, 53, 39, MeshForm::Full, false, [](double, double) { return 2000.0; });
        if (c.av) fixtures::WriteTemFile(folder, 53, 39, MeshForm::Full, true, [](double, double) { return 3000.0; });
        ReadGsiRow(rig.engine, RowOf(53, 40), 53, 39, 39, *rig.row);
        EXPECT_EQ(rig.engine.terrain.meshFileStatus[39 - 22][53 - 30], c.status) << c.what;
        EXPECT_NEAR(rig.At(40), c.expected, 0.001) << c.what;
        // With a 250 m file in use, the write below would replace the very file being read, so the
        // question of what is remembered cannot be put in this case.
        if (c.sem) continue;
        // Once looked for, the mesh reads the same file again: a 250 m file made meanwhile is not
        // looked for.
        fixtures::WriteSemFile(folder, 53, 39, MeshForm::Full, [](double, double) { return 9000.0; });
        // A different row is read, so the answer must come from a fresh read with the remembered
        // status. If the search were repeated, the new 250 m file would win and give 9000 m.
        ReadGsiRow(rig.engine, RowOf(53, 41), 53, 39, 39, *rig.row);
        EXPECT_NEAR(rig.At(40), c.expected, 0.001) << c.what << ", second row";
    }
}

// For a compact 1 km file the mark for rows without a record is -1, unlike the kNoData that 250 m
// rows give. Code that tests heights for missing data has to allow for this difference.
TEST(ReadGsiRow, CompactKilometreRowsNotStoredGiveMinusOne) {
    TerrainRig rig;
    const int a = 51, c = 39; // compact
    // 1 km rows k = 10 to 19 hold no data and are not stored.
    fixtures::WriteTemFile(rig.folder.Path(), a, c, MeshForm::Compact, false, [](double lat, double lon) {
        // Inverts the latitude of a 1 km cell centre: k = 0 lies 318 / 480 degree above the
        // southern edge and successive centres are 4 / 480 apart.
        const int k = static_cast<int>(std::lround((318 - (lat - a / 1.5) * 480) / 4));
        return (k >= 10 && k <= 19) ? kNaN : Slope(lat, lon);
    });
    struct Case {
        int t;
        double expected;
        const char* what;
    };
    // The row k = (t - 1.5) / 4 decides which two 1 km rows are mixed. t = 45 gives 10.875 and t =
    // 77 gives 18.875, both inside the gap from 10 to 19; t = 20 gives 4.625 and t = 90 gives
    // 22.125, both outside it.
    const Case cases[] = {
        {45, -1.0, "both neighbouring 1 km rows are missing"},
        {77, -1.0, "the last row between two missing ones"},
        {20, FromKilometreCells(a, c, 20, 100, true, Slope), "k = 4 and 5 are stored"},
        {90, FromKilometreCells(a, c, 90, 100, true, Slope), "k = 22 and 23 come after the missing rows"},
    };
    for (const Case& k : cases) {
        ReadGsiRow(rig.engine, RowOf(a, k.t), a, c, c, *rig.row);
        EXPECT_NEAR(rig.At(100), k.expected, kFieldTolerance) << k.what;
    }
}

// A file may end anywhere. Rows wholly before the end must still read and the others must give
// kNoData, with no leftovers from an earlier read.
TEST(ReadGsiRow, DamagedFilesReadAsNoData) {
    struct Case {
        const char* what;
        bool compact;
        std::uintmax_t length;
        int t;
        bool hasData;
    };
    // A 250 m record takes 1611 bytes, of which 320 * 5 = 1600 are fields. Cutting 50 bytes into
    // record 100 leaves row 99 whole and row 100 with ten fields at most.
    const Case cases[] = {
        {"a full file cut inside record 100: row 99 still reads", false, 1020 + 1611 * 100 + 50, 99, true},
        {"a full file cut inside record 100: row 100", false, 1020 + 1611 * 100 + 50, 100, false},
        {"a full file cut inside record 100: row 319", false, 1020 + 1611 * 100 + 50, 319, false},
        {"a full file of its header only", false, 1020, 0, false},
        {"a compact file cut before its row map", true, 200, 0, false},
        {"a compact file cut after 10 records", true, 1020 + 1611 * 10, 9, true},
        {"a compact file cut after 10 records: record 10", true, 1020 + 1611 * 10, 10, false},
        {"an empty file", false, 0, 5, false},
    };
    for (const Case& c : cases) {
        TerrainRig rig;
        // The mesh has to match the layout under test: 5139 is read as compact and 5339 as full.
        // Slope has data everywhere, so in the compact file record t is simply row t.
        const int a = c.compact ? 51 : 53;
        const std::string path =
            fixtures::WriteSemFile(rig.folder.Path(), a, 39, c.compact ? MeshForm::Compact : MeshForm::Full, Slope);
        CutFile(path, c.length);
        ReadGsiRow(rig.engine, RowOf(a, c.t), a, 39, 39, *rig.row);
        // Column 319 is the last of its row, so a height there means that the row was read to its
        // end.
        if (c.hasData)
            EXPECT_NEAR(rig.At(319), Slope(fixtures::Grid250Latitude(a, c.t), fixtures::Grid250Longitude(39, 319)),
                        kFieldTolerance)
                << c.what;
        else EXPECT_EQ(rig.At(319), kNoData) << c.what;
    }
}

TEST(ReadGsiRow, ACutKilometreFileGivesNoDataWhereItEnds) {
    TerrainRig rig;
    const std::string path = fixtures::WriteTemFile(rig.folder.Path(), 53, 39, MeshForm::Full, false, Slope);
    // Keeps 1 km rows 0 to 39, at 80 * 5 + 11 = 411 bytes a record. Grid row t = 10 needs rows 2
    // and 3, which are present; t = 319 needs row 79, which is beyond the end.
    CutFile(path, 1020 + 411 * 40);
    ReadGsiRow(rig.engine, RowOf(53, 10), 53, 39, 39, *rig.row);
    EXPECT_NEAR(rig.At(50), FromKilometreCells(53, 39, 10, 50, true, Slope), kFieldTolerance);
    ReadGsiRow(rig.engine, RowOf(53, 319), 53, 39, 39, *rig.row);
    EXPECT_NEAR(rig.At(50), kNoData, 1e-6);
}

// ---------------------------------------------------------------------------------------------
// 50 m files

// 50 m grid row of row u (from the south) of second-level row R in latitude code a.
int Row50Of(int a, int R, int u) { return (a - 51) * 1600 + 200 * R + u; }

TEST(ReadMemRow, SecondLevelMeshesFillTheirColumns) {
    // Also guards against a missing second-level mesh (533932 here) sending the reader to look for
    // the following ones of the call in another folder.
    TerrainRig rig;
    const int a = 53, c = 39, R = 3;
    // Mesh 5339 fills grid columns 1600 to 3199, in blocks of 200 for C = 0 to 7. The files made
    // here therefore cover 1600 to 1999 and 3000 to 3199, and C = 2 is the first gap.
    for (int C : {0, 1, 7}) fixtures::WriteMemFile(rig.folder.Path(), a, c, R, C, Slope);
    rig.Grid(SourceKind::Mesh50, 38, 40, 4800);
    struct Case {
        int u;
        const char* what;
    };
    const Case cases[] = {{0, "the southern row"}, {199, "the northern row"}, {77, "inside"}};
    for (const Case& k : cases) {
        const int r = Row50Of(a, R, k.u);
        AssembleRow(rig.engine, r, *rig.row);
        for (int column : {1600, 1799, 1800, 1999, 3000, 3199})
            EXPECT_NEAR(rig.At(column), Slope(Node50Latitude(r), Node50Longitude(38, column)), kFieldTolerance)
                << k.what << ", column " << column;
        // The reader leaves kNoData in these columns and AssembleRow raises it to the sea level,
        // which is why the sea level is expected here and not the mark.
        EXPECT_FLOAT_EQ(rig.At(2000), rig.engine.settings.seaLevel) << k.what << ": mesh 533932 has no file";
        EXPECT_FLOAT_EQ(rig.At(0), rig.engine.settings.seaLevel) << k.what << ": mesh 5338 has no files";
    }
}

TEST(ReadMemRow, RowsWithoutDataAreNotStored) {
    TerrainRig rig;
    const int a = 53, c = 39, R = 0, C = 0;
    // Rows u = 50 to 59 have no data at all.
    fixtures::WriteMemFile(rig.folder.Path(), a, c, R, C, [](double lat, double lon) {
        // Recovers u from the latitude at 2400 rows per degree, with nodes half a step inside
        // their cells. The limits 49.5 and 59.5 lie midway between rows, so a small rounding error
        // cannot move a row across them.
        const double u = (lat - 53 / 1.5) * 2400 - 0.5;
        return (u > 49.5 && u < 59.5) ? kNaN : Slope(lat, lon);
    });
    // Rows 49 and 60 border the gap. Records run from the north, so u = 60 is record 139 and u =
    // 49, after ten rows without a record, is 140 rather than 150.
    for (int u : {49, 50, 59, 60, 199}) {
        // The null pointer in the last place means that no colours are wanted.
        ReadMemRow(rig.engine, Row50Of(a, R, u), a, c, c, rig.engine.settings.dataFolder, *rig.row, nullptr);
        if (u >= 50 && u <= 59) EXPECT_EQ(rig.At(5), kNoData) << "u = " << u;
        else
            EXPECT_NEAR(rig.At(5), Slope(fixtures::Grid50Latitude(a, R, u), fixtures::Grid50Longitude(c, C, 5)),
                        kFieldTolerance)
                << "u = " << u;
    }
}

TEST(ReadMemRow, MeshesInFoldersOfTheirOwnAreFound) {
    // The data folder names the folder of another mesh; the files of 5339 lie beside it in 5339/.
    TerrainRig rig;
    const std::string own = rig.folder.SubFolder("5339");
    // This folder exists but holds no files, so a height can come only from the 5339 folder beside
    // it.
    rig.folder.SubFolder("5338");
    fixtures::WriteMemFile(own, 53, 39, 2, 0, Slope);
    fixtures::WriteMemFile(own, 53, 39, 2, 5, Slope);
    struct Case {
        std::string folder;
        bool found;
        const char* what;
    };
    // The reader must put the wanted mesh code in place of the one that ends the folder name,
    // whichever separator is used. The parent folder ends in no mesh code, so nothing is replaced
    // there and the files below it stay unfound.
    const Case cases[] = {
        {rig.folder.Path() + "/5338/", true, "the neighbouring mesh's folder, with /"},
        {rig.folder.Path() + "\\5338\\", true, "the neighbouring mesh's folder, with \\"},
        {rig.folder.Path() + "/5339/", true, "the mesh's own folder"},
        {rig.folder.Path() + "/", false, "the parent folder is not a mesh folder"},
    };
    for (const Case& k : cases) {
        // A fresh engine for each folder, so nothing remembered from an earlier case can help a
        // later one find its files.
        TerrainRig probe;
        const int r = Row50Of(53, 2, 120);
        ReadMemRow(probe.engine, r, 53, 39, 39, k.folder, *probe.row, nullptr);
        // Columns 10 and 1010 belong to second-level columns C = 0 and C = 5, the two that have
        // files.
        for (int column : {10, 1010}) {
            if (k.found)
                EXPECT_NEAR(probe.At(column), Slope(Node50Latitude(r), Node50Longitude(39, column)), kFieldTolerance)
                    << k.what << ", column " << column;
            else EXPECT_EQ(probe.At(column), kNoData) << k.what;
        }
        EXPECT_EQ(probe.At(500), kNoData) << k.what << ": 533922 exists nowhere";
    }
}

TEST(ReadMemRow, LandsatColoursComeFromThePictureBesideTheMesh) {
    TerrainRig rig;
    rig.engine.settings.sceneKind = SceneKind::Landsat;
    const int a = 53, c = 39, R = 4;
    // Encodes the position in the colour: blue is the column modulo 256 and green the row count
    // from 35 degrees modulo 256. For this row the count is 800 + 4 * 200 + 33 = 1633, so green is
    // 97, and column 57 gets blue 57. A shifted or upside-down picture would give other values.
    auto colour = [](double lat, double lon) {
        // Node positions lie half a step inside their cells, far from where floor changes.
        return fixtures::Bgr{static_cast<std::uint8_t>(static_cast<long>(std::floor((lon - 139) * 1600)) % 256),
                             static_cast<std::uint8_t>(static_cast<long>(std::floor((lat - 35) * 2400)) % 256), 77};
    };
    fixtures::WriteMemFile(rig.folder.Path(), a, c, R, 0, Slope);
    fixtures::WriteMemFile(rig.folder.Path(), a, c, R, 1, Slope); // without a picture
    fixtures::WriteLandsatBmp(rig.folder.Path(), a, c, R, 0, colour);
    // Three bytes per column, in the order blue, green, red. They start as 1, so bytes that the
    // reader does not write are told apart from the grey 240.
    std::vector<std::uint8_t> colours(3 * 4801, 1);
    const int u = 33, r = Row50Of(a, R, u);
    ReadMemRow(rig.engine, r, a, c, c, rig.engine.settings.dataFolder, *rig.row, &colours);
    for (int column : {0, 57, 199}) {
        const fixtures::Bgr expected = colour(Node50Latitude(r), Node50Longitude(c, column));
        const std::size_t at = 3 * static_cast<std::size_t>(column);
        EXPECT_EQ(colours[at], expected.blue) << "column " << column;
        EXPECT_EQ(colours[at + 1], expected.green) << "column " << column;
        EXPECT_EQ(colours[at + 2], expected.red) << "column " << column;
    }
    // Columns 200 and 399 are the ends of a mesh with heights but no picture, and 1599 belongs to
    // a mesh with neither file. All three must be painted grey.
    for (int column : {200, 399, 1599}) {
        const std::size_t at = 3 * static_cast<std::size_t>(column);
        EXPECT_EQ(colours[at], 240);
        EXPECT_EQ(colours[at + 1], 240);
        EXPECT_EQ(colours[at + 2], 240) << "no picture: grey at column " << column;
    }
    EXPECT_NEAR(rig.At(250), Slope(Node50Latitude(r), Node50Longitude(c, 250)), kFieldTolerance)
        << "the heights still come from the height file";
}

TEST(ReadMemRow, LandsatPicturesInTheMeshFolderAreFound) {
    TerrainRig rig;
    rig.engine.settings.sceneKind = SceneKind::Landsat;
    const std::string own = rig.folder.SubFolder("5339");
    rig.folder.SubFolder("5338");
    fixtures::WriteMemFile(own, 53, 39, 0, 0, Slope);
    fixtures::WriteLandsatBmp(own, 53, 39, 0, 0, [](double, double) { return fixtures::Bgr{10, 20, 30}; });
    std::vector<std::uint8_t> colours(3 * 4801, 1);
    // Only the picture's folder differs from the plain case: the call names 5338/, and both the
    // heights and the picture have to be sought in 5339/.
    ReadMemRow(rig.engine, Row50Of(53, 0, 5), 53, 39, 39, rig.folder.Path() + "/5338/", *rig.row, &colours);
    EXPECT_EQ(colours[3 * 5], 10);
    EXPECT_EQ(colours[3 * 5 + 2], 30);
}

TEST(ReadMemRow, DamagedFilesReadAsNoData) {
    struct Case {
        std::uintmax_t length;
        int u;
        bool hasData;
        const char* what;
    };
    // Records run from the north: u = 199 is record 0.
    const Case cases[] = {
        {1020 + 1011 * 20, 180, true, "record 19 is whole"},
        {1020 + 1011 * 20, 179, false, "record 20 is cut off"},
        {300, 199, false, "cut inside the row map"},
        {3, 199, false, "three bytes"},
    };
    for (const Case& c : cases) {
        TerrainRig rig;
        const std::string path = fixtures::WriteMemFile(rig.folder.Path(), 53, 39, 0, 0, Slope);
        CutFile(path, c.length);
        ReadMemRow(rig.engine, Row50Of(53, 0, c.u), 53, 39, 39, rig.engine.settings.dataFolder, *rig.row, nullptr);
        if (c.hasData)
            EXPECT_NEAR(rig.At(3), Slope(fixtures::Grid50Latitude(53, 0, c.u), fixtures::Grid50Longitude(39, 0, 3)),
                        kFieldTolerance)
                << c.what;
        else EXPECT_EQ(rig.At(3), kNoData) << c.what;
    }
}

} // namespace
} // namespace kestal::testing
