// The geodetic set-up: DD.MMSS, the grids, the range check, the ground and eye heights, the
// Earth-centred frame of the viewpoint.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/run_report.h"
#include "formats/usgs_dcw.h"
#include "terrain/geodetic_setup.h"
#include "tests/terrain_test_support.h"

namespace kestal::testing {
namespace {

using fixtures::MeshForm;
constexpr const char* kOutOfRange = "経緯度の指定値が範囲を超えています";

// The packed form holds minutes in the first two decimals and seconds in the next two: 35.4017 is
// 35 + 40/60 + 17/3600, about 35.67139 degrees.
TEST(DegreesFromSexagesimal, ReadsDegreesMinutesSeconds) {
    struct Case {
        double packed;
        double expected;
        const char* what;
    };
    // The values ending on a whole minute matter most. Plain truncation of a 35.40 held as
    // 35.3999... would read 39 minutes instead of 40. The negative cases check that the sign
    // covers minutes and seconds too: -20.30 is -20.5, not -19.5.
    const Case cases[] = {
        {35.4017, 35 + 40 / 60.0 + 17 / 3600.0, "35°40'17\""},
        {138.4336, 138 + 43 / 60.0 + 36 / 3600.0, "138°43'36\""},
        {35.40, 35 + 40 / 60.0, "35.40 lies just below in binary and is nudged to 40'"},
        {35.5959, 35 + 59 / 60.0 + 59 / 3600.0, "the largest minutes and seconds"},
        {0.0030, 30 / 3600.0, "seconds only"},
        {-20.30, -20.5, "south: every part negative"},
        {-35.40, -(35 + 40 / 60.0), "south, just below in binary: nudged as in the north"},
        {-75.1030, -(75 + 10 / 60.0 + 30 / 3600.0), "west"},
        {36.0, 36.0, "whole degrees"},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(DegreesFromSexagesimal(c.packed), c.expected, 1e-9) << c.what << ": " << c.packed;
}

// A rig for one call of GeodeticSetUp. Latitude and longitude go in as DD.MMSS, and a successful
// set-up of a terrain source writes decimal degrees over them, so the cases below build a fresh
// rig each time instead of using one twice.
struct SetUpRig : TerrainRig {
    SetUpRig(SourceKind source, double latitude, double longitude) {
        engine.settings.sourceKind = source;
        engine.settings.latitudeValue = latitude;
        engine.settings.longitudeValue = longitude;
        engine.stopRequested = 0;
        engine.terrain.nearRow = std::make_unique<HeightRow>();
    }
    // Counts console lines equal to the whole text, numbered from 1. A message printed twice
    // counts as two, which the range check tests rely on.
    int MessageCount(const std::string& text) const {
        int count = 0;
        for (int y = 1; y <= ScreenConsole::kLines; ++y) count += console.Line(y) == text ? 1 : 0;
        return count;
    }
};

TEST(GeodeticSetUp, PlacesTheViewpointOnThe250mGrid) {
    SetUpRig rig(SourceKind::Gsi, 35.4017, 138.4336);
    GeodeticSetUp(rig.engine);
    const ViewSpec& view = *rig.engine.view;
    // In decimal degrees the viewpoint is about 35.67139 N, 138.72667 E; the expected values are
    // worked out from these, independently of the parser.
    const double phi = 35 + 40 / 60.0 + 17 / 3600.0, lambda = 138 + 43 / 60.0 + 36 / 3600.0;
    EXPECT_NEAR(view.latitude, phi * std::numbers::pi / 180, 1e-12);
    EXPECT_NEAR(view.longitude, lambda * std::numbers::pi / 180, 1e-12);
    // The cell that contains the viewpoint: 320 columns and 480 rows per degree.
    EXPECT_EQ(view.gridColumn, static_cast<int>(std::floor(320 * (lambda - 137))));
    // The row counts from 34° N: 480 * 1.67139 is 802.27, so row 802. The column counts from 137°
    // E: 320 * 1.72667 is 552.53, so column 552. The literal values that follow guard against the
    // formula and the code being wrong together.
    EXPECT_EQ(view.gridRow, static_cast<int>(std::floor(480 * (phi - 34))));
    EXPECT_EQ(view.gridColumn, 552);
    EXPECT_EQ(view.gridRow, 802);
    EXPECT_EQ(rig.engine.terrain.viewRow, 802);
    EXPECT_EQ(rig.engine.terrain.T, 1280);
    EXPECT_NEAR(rig.engine.settings.latitudeValue, phi, 1e-9) << "the parsing values become decimal degrees";
}

// Checks how many one-degree meshes are taken on each side of the viewpoint's own mesh, and that
// the viewpoint's column stays inside the grid whatever the distance.
TEST(GeodeticSetUp, TheGridWidthFollowsTheFarthestDistance) {
    struct Case {
        double distance;
        int meshesWest, meshesEast;
        const char* what;
    };
    // The meshes to the west, the viewpoint's own and those to the east add up to at most fifteen:
    // 7 + 1 + 7 at 500 km. Beyond that the east gives way first, 13 + 1 + 1 at 1000 km and then 14
    // + 1 + 0. The last two distances show that the western count stops at 14; one more would push
    // the viewpoint's mesh out of the grid.
    const Case cases[] = {
        {150000, 2, 2, "150 km: five meshes"},
        {10000, 1, 1, "a short view still has a mesh to each side"},
        {500000, 7, 7, "fifteen meshes"},
        {1000000, 13, 1, "1000 km: cut to fifteen meshes"},
        {1161000, 14, 0, "the farthest distance that keeps the viewpoint's mesh without a bound"},
        {1162000, 14, 0, "bounded so that the viewpoint's mesh stays in the grid"},
        {9000000, 14, 0, "however far"},
    };
    for (const Case& c : cases) {
        SetUpRig rig(SourceKind::Gsi, 35.4017, 138.4336);
        rig.engine.view->farthestDistance = c.distance;
        GeodeticSetUp(rig.engine);
        const TerrainState& t = rig.engine.terrain;
        const int code = 38; // 138° E
        EXPECT_EQ(t.L, code - c.meshesWest) << c.what;
        EXPECT_EQ(t.E, code + c.meshesEast) << c.what;
        EXPECT_EQ(t.N, (t.E - t.L + 1) * 320) << c.what;
        // A column outside the grid ends the test here, before it is turned into a longitude. The
        // half-cell tolerance below fits nodes at cell centres: a point is never farther than half
        // a cell from the centre of the cell that holds it.
        ASSERT_GE(t.viewCol, 0) << c.what;
        ASSERT_LT(t.viewCol, t.N) << c.what;
        // viewCol is the viewpoint's column counted from the grid's western edge.
        EXPECT_NEAR(Node250Longitude(t.L, t.viewCol), 138 + 43 / 60.0 + 36 / 3600.0, 0.5 / 320) << c.what;
    }
}

// Unlike the 250 m grid, this one ignores the farthest distance: 10 km and 800 km must give the
// same 4800, three meshes of 1600 columns.
TEST(GeodeticSetUp, The50mGridIsThreeMeshesWide) {
    for (double distance : {10000.0, 150000.0, 800000.0}) {
        SetUpRig rig(SourceKind::Mesh50, 35.4017, 138.4336);
        rig.engine.view->farthestDistance = distance;
        GeodeticSetUp(rig.engine);
        const TerrainState& t = rig.engine.terrain;
        const double phi = 35 + 40 / 60.0 + 17 / 3600.0, lambda = 138 + 43 / 60.0 + 36 / 3600.0;
        EXPECT_EQ(t.N, 4800);
        EXPECT_EQ(t.L, 37);
        EXPECT_EQ(t.E, 39);
        // 1600 * 1.72667 is 2762.67, so column 2762; the row below is 2400 * 1.67139, or 4011.33,
        // so row 4011.
        EXPECT_EQ(rig.engine.view->gridColumn, static_cast<int>(std::floor(1600 * (lambda - 137))));
        EXPECT_EQ(t.viewRow, static_cast<int>(std::floor(2400 * (phi - 34))));
        EXPECT_NEAR(Node50Longitude(t.L, t.viewCol), lambda, 0.5 / 1600);
    }
}

// Here both counts start from the file's south-western corner, 17° N 75° W, at 120 nodes per
// degree. A row of 2642 bytes holds 1321 two-byte heights: eleven degrees of 120 steps, plus the
// node that closes the last step.
TEST(GeodeticSetUp, TheUsgsGridCountsFromTheFilesCorner) {
    SetUpRig rig(SourceKind::Usgs, 18.3000, -72.1500); // 18°30' N, 72°15' W
    // The set-up is called directly, so the test itself supplies the file's index and row length.
    rig.engine.terrain.dcwFileIndex = 4;
    rig.engine.terrain.dcwRowBytes = 2642;
    GeodeticSetUp(rig.engine);
    const TerrainState& t = rig.engine.terrain;
    EXPECT_EQ(t.N, 1321);
    EXPECT_EQ(t.T, 481);
    EXPECT_EQ(t.viewCol, 330); // (75 - 72.25) * 120
    EXPECT_EQ(t.viewRow, 180); // 1.5 * 120
    EXPECT_EQ(rig.MessageCount(kOutOfRange), 0);
}

TEST(GeodeticSetUp, NoTerrainHasAFixedSmallGrid) {
    SetUpRig rig(SourceKind::NoTerrain, 35.4017, 138.4336);
    // The view's latitude is set beforehand from 35.4017 taken as plain degrees. Reading it as
    // DD.MMSS would give 35.67139, so the later check can tell whether the set-up left it alone.
    rig.engine.view->latitude = 35.4017 * std::numbers::pi / 180;
    rig.engine.settings.seaLevel = 3.0f;
    const bool placed = GeodeticSetUp(rig.engine);
    const TerrainState& t = rig.engine.terrain;
    EXPECT_EQ(t.N, 100);
    EXPECT_EQ(t.T, 100);
    EXPECT_EQ(rig.engine.view->gridColumn, 50);
    EXPECT_EQ(rig.engine.view->gridRow, 0);
    // With no terrain to read, the ground is the sea level from the settings.
    EXPECT_DOUBLE_EQ(t.groundHeight, 3.0);
    EXPECT_NEAR(rig.engine.view->latitude, 35.4017 * std::numbers::pi / 180, 1e-15) << "kept as written";
    EXPECT_DOUBLE_EQ(rig.engine.settings.latitudeValue, 35.4017);
    EXPECT_TRUE(placed);
}

// Checks the limits from both sides. The values are DD.MMSS, so 52.0001 is one second north of 52°
// and 121.5900 one minute west of 122°. The limits themselves count as inside, for the Japanese
// sources at 20° and 52° and for the USGS file at its corner.
TEST(GeodeticSetUp, AViewpointOutsideTheDataStopsTheDrawing) {
    struct Case {
        SourceKind source;
        double latitude, longitude;
        int messages;
        const char* what;
    };
    const Case cases[] = {
        {SourceKind::Gsi, 19.5400, 138.0, 1, "19.9° N with GSI data"},
        {SourceKind::Automatic, 20.0, 138.0, 0, "20° N is inside"},
        {SourceKind::Gsi, 52.0, 138.0, 0, "52° N is inside"},
        {SourceKind::Mesh50, 52.0001, 138.0, 1, "just north of 52°"},
        {SourceKind::Kashmir, 35.0, 121.5900, 1, "west of 122° E"},
        {SourceKind::Gsi, 35.0, 157.0001, 1, "east of 157° E"},
        {SourceKind::Usgs, 16.5900, -70.0, 2, "south of HAITI.BIL: the check runs twice"},
        {SourceKind::Usgs, 17.0, -75.0, 0, "the corner of HAITI.BIL"},
        {SourceKind::NoTerrain, 89.0, 0.0, 0, "no terrain: always inside"},
    };
    for (const Case& c : cases) {
        SetUpRig rig(c.source, c.latitude, c.longitude);
        rig.engine.terrain.dcwFileIndex = 4;
        rig.engine.terrain.dcwRowBytes = 2642;
        // The Kashmir case needs its files even though the viewpoint is out of range: a missing
        // file aborts the run without a message, and the count of one would then fail. The list of
        // meshes can stay empty because no height is needed.
        if (c.source == SourceKind::Kashmir) {
            rig.engine.settings.referenceName = "SEM.MSH";
            fixtures::WriteKashmirFiles(rig.folder.Path(), "SEM.MSH", {}, Slope);
        }
        const bool placed = GeodeticSetUp(rig.engine);
        EXPECT_EQ(rig.MessageCount(kOutOfRange), c.messages) << c.what;
        // The stop flag is 1 however many times the message was printed, so the USGS case with two
        // messages expects the same flag as the others.
        EXPECT_EQ(rig.engine.stopRequested, c.messages > 0 ? 1 : 0) << c.what;
        EXPECT_EQ(placed, c.messages == 0) << c.what;
    }
}

// The mesh file is there and holds 700 m, so only the stop request can keep the eye from being
// placed. A set-up that went on would leave 702 in the height instead of 2.
TEST(GeodeticSetUp, AStopBeforeTheTerrainIsReadEndsTheSetUp) {
    SetUpRig rig(SourceKind::Gsi, 35.4017, 138.4336);
    fixtures::WriteSemFile(rig.folder.Path(), 53, 38, MeshForm::Full, [](double, double) { return 700.0; });
    rig.engine.stopRequested = 1;
    const bool placed = GeodeticSetUp(rig.engine);
    EXPECT_FALSE(placed);
    EXPECT_FLOAT_EQ(rig.engine.view->height, 2.0f) << "the eye is not placed";
}

// SEM.MSH is named but never written. This ending differs from a viewpoint out of range: runGoesOn
// is cleared and the console stays empty, so callers have to look at the result and not wait for a
// message.
TEST(GeodeticSetUp, AMissingKashmirFileAbortsTheRun) {
    SetUpRig rig(SourceKind::Kashmir, 35.4017, 138.4336);
    rig.engine.settings.referenceName = "SEM.MSH";
    const bool placed = GeodeticSetUp(rig.engine);
    EXPECT_EQ(rig.engine.runGoesOn, 0);
    EXPECT_FALSE(placed);
    EXPECT_EQ(rig.console.Line(1), "") << "no message";
}

// The viewpoint 35°40'17" N 138°43'36" E lies in mesh 5338, second-level mesh 533845, at
// row 802 and column 552 of the 250 m grid.
constexpr double kB = 35.4017, kL = 138.4336;

// Runs the set-up once per source over ground of one height and checks the ground, the eye and the
// line of the report. Level ground gives the same answer at every node, so a failure here points
// at finding, reading or converting the file, not at the interpolation, which has its own test
// below.
TEST(GeodeticSetUp, TheEyeStandsAboveTheGroundOfEverySource) {
    struct Case {
        const char* what;
        SourceKind source;
        double latitude, longitude;
        std::function<void(SetUpRig&)> write;
    };
    auto flat = [](double, double) { return 700.0; };
    const Case cases[] = {
        {"250 m full file", SourceKind::Gsi, kB, kL,
         [&](SetUpRig& rig) { fixtures::WriteSemFile(rig.folder.Path(), 53, 38, MeshForm::Full, flat); }},
        {"250 m compact file", SourceKind::Automatic, 34.2000, 139.3000,
         [&](SetUpRig& rig) { fixtures::WriteSemFile(rig.folder.Path(), 51, 39, MeshForm::Compact, flat); }},
        // The edge rows' viewpoints lie on the mesh's side of their nodes, so that the four nodes
        // of the ground under the eye are all in the file.
        {"1 km file, the northern edge row of a mesh", SourceKind::Gsi, 35.5955, kL,
         [&](SetUpRig& rig) { fixtures::WriteTemFile(rig.folder.Path(), 53, 38, MeshForm::Full, false, flat); }},
        {"1 km file, the southern edge row of a mesh", SourceKind::Gsi, 35.2005, kL,
         [&](SetUpRig& rig) { fixtures::WriteTemFile(rig.folder.Path(), 53, 38, MeshForm::Full, true, flat); }},
        {"50 m file in its mesh folder", SourceKind::Mesh50, kB, kL,
         [&](SetUpRig& rig) {
             fixtures::WriteMemFile(rig.folder.SubFolder("5338"), 53, 38, 4, 5, flat);
             // The data folder names the neighbouring mesh 5337 while the file lies in 5338. The
             // case passes only if the set-up goes to the folder of the viewpoint's own mesh.
             rig.engine.settings.dataFolder = rig.folder.SubFolder("5337") + "/";
         }},
        {"Kashmir file", SourceKind::Kashmir, kB, kL,
         [&](SetUpRig& rig) {
             fixtures::WriteKashmirFiles(rig.folder.Path(), "KASH.MSH", {"533845"}, flat);
             rig.engine.settings.referenceName = "KASH.MSH";
             // Fills the index entry of mesh 533845 by hand. The first subscript is 53 - 30 = 23.
             // The second counts second-level meshes eastward, eight to a degree, and then by
             // their row and column digits: ((38 - 22) * 8 + 4) * 8 + 5 = 1061. The entry has to
             // agree with the mesh name given to the fixture above.
             rig.engine.terrain.meshIndex[53 - 30][((38 - 22) * 8 + 4) * 8 + 5] = 1;
         }},
        {"USGS file in feet", SourceKind::Usgs, 18.3000, -72.1500,
         [&](SetUpRig& rig) {
             fixtures::WriteDcwFile(rig.folder.Path() + "/HAITI.BIL", 4, flat);
             rig.engine.settings.referenceName = "HAITI.BIL";
             rig.engine.terrain.dcwFileIndex = 4;
             rig.engine.terrain.dcwRowBytes = 2642;
         }},
    };
    for (const Case& c : cases) {
        SetUpRig rig(c.source, c.latitude, c.longitude);
        c.write(rig);
        // The field changes meaning during the call. Before it, this is the height above the
        // ground given by the option; afterwards it is the eye's height above sea level, so 2
        // becomes 702 over ground of 700 m.
        rig.engine.view->height = 2.0f; // /C2
        ASSERT_TRUE(GeodeticSetUp(rig.engine)) << c.what;
        PrintRunReport(*rig.engine.console, *rig.engine.view, rig.engine.settings,
                       rig.engine.terrain.groundHeight); // the report shows the eye as the set-up placed it
        // Whole feet: 700 m is stored as 2297 feet.
        const double ground = c.source == SourceKind::Usgs ? 2297 * 0.3048 : 700.0;
        // 2297 feet are 700.1256 m. The tolerance of 1 mm is tight enough to fail if the stored
        // feet were compared with a plain 700, or if they were not converted.
        EXPECT_NEAR(rig.engine.terrain.groundHeight, ground, 1e-3) << c.what;
        EXPECT_NEAR(rig.engine.view->height, ground + 2, 1e-3) << c.what;
        char line[160];
        std::snprintf(line, sizeof line, "視点の位置.高さ :    2.0 m    （標高表示）    :%7.1f m above sea level",
                      ground + 2);
        // The whole line is compared, padding included. It carries both heights: the 2.0 m asked
        // for and the eye above sea level, 702.0 m, or 702.1 m for the USGS file.
        EXPECT_EQ(rig.console.Line(1), line) << c.what;
    }
}

// The sign of the option's height selects the rule. Zero or more is added to the ground of 120 m,
// so 2 gives 122. A negative value is only a mark, its size does not matter, and seaLevelHeight is
// taken as it stands, even when 40 puts the eye below the ground.
TEST(GeodeticSetUp, TheEyeHeightFollowsTheOption) {
    struct Case {
        float optionHeight;
        double seaLevelHeight;
        double eye;
        const char* what;
    };
    const Case cases[] = {
        {2.0f, 0, 122.0, "/C2: 2 m above the ground"},
        {0.0f, 0, 120.0, "/C0: on the ground"},
        {-1.0f, 500, 500.0, "/A500: 500 m above sea level whatever the ground"},
        {-5.0f, 40, 40.0, "/C-5 is taken like /A with the last sea-level height"},
    };
    for (const Case& c : cases) {
        SetUpRig rig(SourceKind::Gsi, kB, kL);
        fixtures::WriteSemFile(rig.folder.Path(), 53, 38, MeshForm::Full, [](double, double) { return 120.0; });
        rig.engine.view->height = c.optionHeight;
        rig.engine.settings.seaLevelHeight = c.seaLevelHeight;
        GeodeticSetUp(rig.engine);
        EXPECT_NEAR(rig.engine.view->height, c.eye, 1e-4) << c.what;
    }
}

// The ground under the eye is the terrain at the viewpoint's exact place, the four nodes around it
// interpolated as the ground around the eye is drawn, not the height of the nearest node: on a
// sharp summit between the nodes the eye once stood on a node some metres down the slope.
TEST(GeodeticSetUp, TheGroundIsTheTerrainAtTheViewpointsExactPlace) {
    struct Case {
        const char* what;
        SourceKind source;
        double latitude, longitude;                   // DD.MMSS
        double rowsPerDegree, columnsPerDegree, half; // node i lies at origin + (i + half) / per degree
        double south, west;                           // the grid's origin, degrees
        std::function<void(SetUpRig&, const fixtures::HeightFunction&)> write;
    };
    // The half is 0.5 for the mesh files, whose nodes lie at cell centres, and 0 for the USGS
    // file, whose nodes lie on the grid lines from its corner. With the wrong half the expected
    // ground would be blended from nodes half a step away.
    const Case cases[] = {
        {"50 m mesh", SourceKind::Mesh50, kB, kL, 2400, 1600, 0.5, 34, 137,
         [](SetUpRig& rig, const fixtures::HeightFunction& height) {
             fixtures::WriteMemFile(rig.folder.SubFolder("5338"), 53, 38, 4, 5, height);
             rig.engine.settings.dataFolder = rig.folder.SubFolder("5337") + "/";
         }},
        {"250 m mesh", SourceKind::Gsi, kB, kL, 480, 320, 0.5, 34, 137,
         [](SetUpRig& rig, const fixtures::HeightFunction& height) {
             fixtures::WriteSemFile(rig.folder.Path(), 53, 38, MeshForm::Full, height);
         }},
        {"USGS file", SourceKind::Usgs, 18.3020, -72.1540, 120, 120, 0, 17, -75,
         [](SetUpRig& rig, const fixtures::HeightFunction& height) {
             fixtures::WriteDcwFile(rig.folder.Path() + "/HAITI.BIL", 4, height);
             rig.engine.settings.referenceName = "HAITI.BIL";
             rig.engine.terrain.dcwFileIndex = 4;
             rig.engine.terrain.dcwRowBytes = 2642;
         }},
    };
    for (const Case& c : cases) {
        const double phi = DegreesFromSexagesimal(c.latitude), lambda = DegreesFromSexagesimal(c.longitude);
        // A summit at the viewpoint itself, steep enough that every node around it lies well down.
        const double metresPerRow = 111000 / c.rowsPerDegree;
        // The scale makes the cone fall 50 m per row spacing in each source, whether a row is 46 m
        // or 925 m, so one set of tolerances suits all the cases. The cosine shortens the
        // distances along a parallel; dividing by 57.3 turns degrees into radians. The slope ends
        // at 100 m, 58 rows from the summit.
        const auto summit = [&](double latitude, double longitude) {
            const double km = std::hypot((latitude - phi) * 111, (longitude - lambda) * 111 * std::cos(phi / 57.3));
            return std::max(100.0, 3000 - 1000 * km * 50 / metresPerRow);
        };
        SetUpRig rig(c.source, c.latitude, c.longitude);
        c.write(rig, summit);
        rig.engine.view->height = 2.0f; // /C2
        ASSERT_TRUE(GeodeticSetUp(rig.engine)) << c.what;

        // The four nodes around the viewpoint and its place between them.
        const double row = (phi - c.south) * c.rowsPerDegree - c.half;
        const double column = (lambda - c.west) * c.columnsPerDegree - c.half;
        const double r0 = std::floor(row), c0 = std::floor(column), u = row - r0, v = column - c0;
        const auto node = [&](double r, double k) {
            return summit(c.south + (r + c.half) / c.rowsPerDegree, c.west + (k + c.half) / c.columnsPerDegree);
        };
        // Blends along each row by v, then between the two rows by u. In the 50 m case this gives
        // about 2976 m, while the nearest node, row 4011 and column 2762, stands at about 2987 m.
        const double ground = (1 - u) * ((1 - v) * node(r0, c0) + v * node(r0, c0 + 1)) +
                              u * ((1 - v) * node(r0 + 1, c0) + v * node(r0 + 1, c0 + 1));
        const double nearestNode = node(std::nearbyint(row), std::nearbyint(column));
        // Guards the test itself. If the two heights were close, a set-up that took the nearest
        // node would pass the 1 m tolerance below and the case would prove nothing.
        ASSERT_GT(std::fabs(ground - nearestNode), 5) << c.what << ": the case must tell the two apart";
        // Heights are stored in whole metres (whole feet in the USGS file).
        EXPECT_NEAR(rig.engine.terrain.groundHeight, ground, 1.0) << c.what;
        EXPECT_NEAR(rig.engine.view->height, ground + 2, 1.0) << c.what;
    }
}

// An eye below the ground draws a picture of the ground's inside; the user is told so, with both
// heights, and the picture is still drawn.
TEST(GeodeticSetUp, AnEyeBelowTheGroundIsReported) {
    struct Case {
        float optionHeight;
        double seaLevelHeight;
        bool below;
        const char* what;
    };
    // The limit is strict: an eye exactly on the ground, by /A120 or by /C0, is not reported. Only
    // 100 m under 120 m of ground is, with a depth of 20 m.
    const Case cases[] = {
        {-1.0f, 100, true, "/A100 under ground 120 m"},
        {-1.0f, 120, false, "/A120: on the ground"},
        {-1.0f, 500, false, "/A500 above it"},
        {0.0f, 0, false, "/C0: on the ground"},
    };
    for (const Case& c : cases) {
        SetUpRig rig(SourceKind::Gsi, kB, kL);
        fixtures::WriteSemFile(rig.folder.Path(), 53, 38, MeshForm::Full, [](double, double) { return 120.0; });
        rig.engine.view->height = c.optionHeight;
        rig.engine.settings.seaLevelHeight = c.seaLevelHeight;
        EXPECT_TRUE(GeodeticSetUp(rig.engine)) << c.what;
        // The warning is a separate step after the set-up, since it compares the eye's final
        // height with the ground that the set-up found. It leaves an English sentence in the
        // outcome and a Japanese line on the console.
        WarnOfAnEyeBelowTheGround(rig.engine.console.Get(), *rig.engine.view, rig.engine.terrain.groundHeight,
                                  rig.engine.outcome);
        const std::string& warning = rig.engine.outcome.warning;
        const std::string& line = rig.console.Line(1);
        if (c.below) {
            EXPECT_NE(warning.find("100.0 m above sea level"), std::string::npos) << warning;
            EXPECT_NE(warning.find("20.0 m below the ground"), std::string::npos) << warning;
            EXPECT_NE(warning.find("120.0 m above sea level"), std::string::npos) << warning;
            EXPECT_EQ(line, "視点が地面より 20.0 m 下にあります（視点の標高 100.0 m、地面 120.0 m）") << c.what;
        } else {
            // An eye on or above the ground must leave both places empty, so a caller can take an
            // empty warning to mean there is nothing to tell.
            EXPECT_EQ(warning, "") << c.what;
            EXPECT_EQ(line, "") << c.what;
        }
    }
}

// Uses places where the position is known without the general formula: on the equator the distance
// from the Earth's centre is the semi-major axis plus the height, and at the poles it is the polar
// radius plus the height.
TEST(SetViewpointFrame, PlacesTheEyeOnTheEllipsoid) {
    const double a = 6378137, e2 = 0.006694380002756626;
    const double b = 6356752.314245; // the WGS84 polar radius
    struct Case {
        double latitude, longitude, height;
        double X, Y, Z, N;
        const char* what;
    };
    // The expected N is the radius of curvature in the prime vertical: a on the equator and a * a
    // / b, about 6399594 m, at the poles. It is longer than either axis, so using it as the
    // distance to the centre would fail the polar cases.
    const Case cases[] = {
        {0, 0, 0, a, 0, 0, a, "on the equator at the prime meridian"},
        {0, 90, 100, 0, a + 100, 0, a, "100 m up at 90° E"},
        {90, 0, 0, 0, 0, b, a * a / b, "the north pole"},
        {-90, 0, 10, 0, 0, -(b + 10), a * a / b, "10 m above the south pole"},
        {0, 180, 0, -a, 0, 0, a, "the antimeridian"},
    };
    for (const Case& c : cases) {
        ViewSpec view;
        view.latitude = c.latitude * std::numbers::pi / 180;
        view.longitude = c.longitude * std::numbers::pi / 180;
        view.height = static_cast<float>(c.height);
        // The shifts are cleared because they move the eye; with any left over, the axis positions
        // expected here would not hold.
        view.latitudeShift = view.longitudeShift = view.heightShift = 0;
        view.semiMajorAxis = a;
        view.eccentricitySquared = e2;
        SetViewpointFrame(view);
        EXPECT_NEAR(view.positionX, c.X, 1e-3) << c.what;
        EXPECT_NEAR(view.positionY, c.Y, 1e-3) << c.what;
        EXPECT_NEAR(view.positionZ, c.Z, 1e-3) << c.what;
        EXPECT_NEAR(view.primeVerticalRadius, c.N, 1e-3) << c.what;
    }
}

// Checks that up, north and east have unit length and are at right angles to each other, with
// shifts of 12 seconds of arc in opposite directions so that a mixed-up latitude and longitude
// shift shows.
TEST(SetViewpointFrame, TheLocalVectorsAreAnUprightFrame) {
    ViewSpec view;
    view.latitude = 35.67 * std::numbers::pi / 180;
    view.longitude = 138.72 * std::numbers::pi / 180;
    view.latitudeShift = 12.0 / 3600 * std::numbers::pi / 180;
    view.longitudeShift = -12.0 / 3600 * std::numbers::pi / 180;
    view.height = 1000;
    SetViewpointFrame(view);
    // East is level and at right angles to the Earth's axis, so the view keeps two components; the
    // third is zero and is added here to let the same dot product serve all three vectors.
    const std::array<double, 3> east{view.east[0], view.east[1], 0};
    auto dot = [](const std::array<double, 3>& p, const std::array<double, 3>& q) {
        return p[0] * q[0] + p[1] * q[1] + p[2] * q[2];
    };
    EXPECT_NEAR(dot(view.up, view.up), 1, 1e-12);
    EXPECT_NEAR(dot(view.north, view.north), 1, 1e-12);
    EXPECT_NEAR(dot(east, east), 1, 1e-12);
    EXPECT_NEAR(dot(view.up, view.north), 0, 1e-12);
    EXPECT_NEAR(dot(view.up, east), 0, 1e-12);
    EXPECT_NEAR(dot(view.north, east), 0, 1e-12);
    // Lengths and right angles would also hold for a north vector turned round, so its direction
    // needs a check of its own.
    EXPECT_GT(view.north[2], 0) << "north points toward the pole";
    // The shifts move the eye: its longitude is the shifted one.
    EXPECT_NEAR(std::atan2(view.positionY, view.positionX), view.longitude + view.longitudeShift, 1e-12);
}

} // namespace
} // namespace kestal::testing
