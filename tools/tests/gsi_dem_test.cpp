// GSI's 基盤地図情報 DEM files: one file's cells, the archives they come in, and the mosaic of many.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "tests/fixtures/temp_folder.h"
#include "tools/gsi_dem.h"
#include "tools/tests/gsi_dem_fixture.h"

namespace kestal::tools {
namespace {

using testing::DemFixture;
using testing::DemXml;
using testing::WriteText;
using testing::WriteZip;

// Four cells by three of 0.001°, the first cell left out by the start point and the last two
// after the end of the tuples.
DemFixture SmallFile() {
    DemFixture f;
    f.south = 35.0, f.west = 138.0, f.north = 35.003, f.east = 138.004;
    f.columns = 4, f.rows = 3;
    // Tuple n, counted from 0, lands on cell n + 1 of the rows read west to east and north to
    // south. Tuple 3 (3.25) therefore opens row 1, and the nine tuples fill cells 1 to 9 of the
    // twelve.
    f.startX = 1, f.startY = 0;
    // The order matters to other tests too: the refusal cases replace tuples[2] and append to this
    // list, and the archive test looks for the first height, 10.50, at column 1 of row 0.
    f.tuples = {"地表面,10.50",  "表層面,11.00", "海水面,-9999.", "内水面,3.25", "データなし,-9999.",
                "地表面,-9999.", "地表面,20.00", "地表面,21.00",  "海水面,0.00"};
    return f;
}

TEST(GsiDemFile, ReadsEachCellAtItsPlace) {
    fixtures::TempFolder folder;
    // The files of today are UTF-8; those made before the end of 2016 Shift_JIS.
    std::string shiftJis = DemXml(SmallFile());
    // Only the declared encoding changes here, in the first line of the XML. The bytes follow when
    // Utf8ToCp932 converts the whole text below, so the declaration and the content agree.
    shiftJis.replace(shiftJis.find("UTF-8"), 5, "Shift_JIS");
    const std::string files[] = {
        WriteText(folder.Path() + "/FG-GML-5338-00-00-DEM5A-20161001.xml", DemXml(SmallFile())),
        WriteText(folder.Path() + "/FG-GML-5338-00-00-DEM5A-20140101.xml", Utf8ToCp932(shiftJis)),
    };
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        GsiDemTile tile;
        // The reader reports through its return value: an empty string is success, anything else
        // is the message for the user. The assertion comes first because the raster is meaningful
        // only after a success.
        ASSERT_EQ(ReadGsiDemFile(path, tile), "");
        const DemRaster& r = tile.raster;
        ASSERT_EQ(r.columns, 4);
        ASSERT_EQ(r.rows, 3);
        // The origin is the north-west corner of the grid, not the centre of its first cell, and
        // rows run south. The pixel height is therefore negative: (35.000 - 35.003) / 3 = -0.001.
        EXPECT_DOUBLE_EQ(r.originX, 138.0);
        EXPECT_DOUBLE_EQ(r.originY, 35.003);
        EXPECT_NEAR(r.pixelWidth, 0.001, 1e-12);
        EXPECT_NEAR(r.pixelHeight, -0.001, 1e-12);
        const float nan = std::nanf("");
        // Row 0 is the north row; the cells run west to east, then on to the next row south.
        const float expected[3][4] = {{nan, 10.5F, 11.0F, 0.0F}, {3.25F, nan, nan, 20.0F}, {21.0F, 0.0F, nan, nan}};
        const char* what[3][4] = {{"before the start point", "地表面", "表層面", "海水面 of -9999 is the sea, 0 m"},
                                  {"内水面", "データなし", "-9999 has no value", "the next row"},
                                  {"", "海水面 0", "after the last tuple", "after the last tuple"}};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column) {
                const float e = expected[row][column], v = r.At(column, row);
                // NaN compares unequal even to itself, so cells without data need their own check;
                // EXPECT_EQ would fail on them although the reader was right.
                if (std::isnan(e)) EXPECT_TRUE(std::isnan(v)) << what[row][column] << ": " << v;
                else EXPECT_EQ(v, e) << what[row][column];
            }
    }
}

// Each case spoils one thing in a file that otherwise reads well, so the expected words in the
// message can be put down to that one change.
TEST(GsiDemFile, RefusesWhatItCannotRead) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    DemFixture wrongOrder = SmallFile();
    wrongOrder.order = "+y+x";
    DemFixture tooMany = SmallFile();
    // The start point leaves 12 - 1 = 11 cells to fill. Nine tuples and three more make twelve,
    // one too many, and the message has to give the 11, not the size of the grid.
    tooMany.tuples.insert(tooMany.tuples.end(), {"地表面,1", "地表面,2", "地表面,3"});
    DemFixture badTuple = SmallFile();
    // With the start point at column 1, tuples[2] belongs to cell 1 + 2 = 3, counted from 0, which
    // is the number the message is searched for.
    badTuple.tuples[2] = "地表面,高い";
    DemFixture outside = SmallFile();
    // Columns run from 0 to 3, so 4 is the first value outside the grid.
    outside.startX = 4;
    std::string noTuples = DemXml(SmallFile());
    // The 16 is the length of the closing tag, so the whole element goes, tags included. What is
    // left is still well-formed XML, which is why the expected answer is "not a DEM file" and not
    // "not XML". The envelope's corners are cut out below in the same way, with 18 for their
    // closing tag.
    noTuples.erase(noTuples.find("<gml:tupleList>"),
                   noTuples.find("</gml:tupleList>") + 16 - noTuples.find("<gml:tupleList>"));
    std::string noEnvelope = DemXml(SmallFile());
    noEnvelope.erase(noEnvelope.find("<gml:lowerCorner>"),
                     noEnvelope.find("</gml:upperCorner>") + 18 - noEnvelope.find("<gml:lowerCorner>"));
    const Case cases[] = {
        {"cells in another order", DemXml(wrongOrder), "+y+x"},
        {"more tuples than cells", DemXml(tooMany), "more than the 11"},
        {"a height that is not a number", DemXml(badTuple), "cell 3"},
        {"a start point outside the grid", DemXml(outside), "start point"},
        {"no tuple list", noTuples, "not a DEM file"},
        {"no envelope", noEnvelope, "not a DEM file"},
        {"not XML", "地表面,1\n", "not XML"},
        {"a file cut short", DemXml(SmallFile()).substr(0, 1500), "not XML"},
    };
    fixtures::TempFolder folder;
    for (const Case& c : cases) {
        GsiDemTile tile;
        // Every case overwrites the same file, so the path looked for in the message stays the
        // same and only the content decides the outcome.
        const std::string path = WriteText(folder.Path() + "/FG-GML-5338-00-00-DEM5A-x.xml", c.text);
        const std::string problem = ReadGsiDemFile(path, tile);
        EXPECT_NE(problem.find(c.message), std::string::npos) << c.what << ": " << problem;
        EXPECT_NE(problem.find(path), std::string::npos) << c.what << ": the message names the file";
    }
    GsiDemTile tile;
    EXPECT_NE(ReadGsiDemFile(folder.Path() + "/none.xml", tile), "") << "a file that is not there";
}

// An archive is searched through subfolders and through archives inside it, and what the listing
// returns can be handed straight to ReadGsiDemFile, wherever the file lies.
TEST(GsiDemFile, TheDemFilesOfArchivesAreFoundInside) {
    fixtures::TempFolder folder;
    const std::string dem = DemXml(SmallFile());
    const std::string inner = WriteZip(folder.Path() + "/inner.zip", {{"FG-GML-5338-00-02-DEM5A-20161001.xml", dem}});
    ASSERT_FALSE(inner.empty());
    // The members cover a plain match, a lower-case name in a subfolder, a file to be passed over
    // and a nested archive. The nested one holds the same bytes as inner.zip, which is not itself
    // given to the listing.
    const std::string outer = WriteZip(folder.Path() + "/PackDLMap.zip",
                                       {{"FG-GML-5338-00-00-DEM5A-20161001.xml", dem},
                                        {"sub/fg-gml-5338-00-01-dem5a-20161001.xml", dem},
                                        {"readme.txt", "not a DEM file"},
                                        {"FG-GML-5338-00-03-DEM5A-20161001.zip", testing::ReadBytes(inner)}});
    ASSERT_FALSE(outer.empty());
    // This name lacks the FG-GML form of the others; a file given directly is still listed.
    const std::string plain = WriteText(folder.Path() + "/single.xml", dem);
    std::vector<std::string> files, notes;
    ASSERT_EQ(ListGsiDemFiles({outer, plain}, files, notes), "");
    ASSERT_EQ(files.size(), 4u) << "three in the archive, one of them in the archive inside it, and the plain file";
    for (const std::string& file : files) {
        GsiDemTile tile;
        EXPECT_EQ(ReadGsiDemFile(file, tile), "") << file;
        // Column 1 of row 0 takes the first tuple, so 10.5 shows that the member's own content was
        // reached and not just a path that opens.
        EXPECT_EQ(tile.raster.At(1, 0), 10.5F) << file;
    }
    // Passing over a file is a note, not an error, as long as the archive yields some DEM file.
    // The count covers readme.txt alone: the nested archive is not among the files passed over.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("1 file(s) that are not DEM files"), std::string::npos) << notes[0];

    // With no DEM file at all the same situation becomes an error, returned as the message.
    const std::string empty = WriteZip(folder.Path() + "/other.zip", {{"FG-GML-5338-00-00-Cstline-20161001.xml", "x"}});
    EXPECT_NE(ListGsiDemFiles({empty}, files, notes).find("holds no DEM file"), std::string::npos);
    EXPECT_NE(ListGsiDemFiles({folder.Path() + "/none.zip"}, files, notes).find("no such file"), std::string::npos);
}

// A tile of 10 x 10 cells of size step whose south-west corner is (south, west), holding
// height(latitude, longitude) at each cell's centre.
template <typename Height> DemFixture Tile(double south, double west, double step, const Height& height) {
    DemFixture f;
    f.south = south, f.west = west, f.north = south + 10 * step, f.east = west + 10 * step;
    f.columns = 10, f.rows = 10;
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 10; ++column) {
            // Two decimals put each height within 0.005 m of the function's value, which the 0.01
            // m tolerance of the mosaic test has to cover. Row 0 is the northernmost, so latitudes
            // count down from f.north.
            char tuple[64];
            std::snprintf(tuple, sizeof tuple, "地表面,%.2f",
                          height(f.north - (row + 0.5) * step, west + (column + 0.5) * step));
            f.tuples.emplace_back(tuple);
        }
    return f;
}

TEST(GsiDemMosaic, NeighboursJoinAndTheFinestCellsComeFirst) {
    fixtures::TempFolder folder;
    // Linear interpolation between cell centres reproduces a plane, so the expected height at a
    // point is the function itself. Heights stay between 100 and 120 m over both fine tiles, far
    // from the coarse tile's 900 m, so a height tells which layer it came from.
    const auto plane = [](double latitude, double longitude) {
        return 100 + 1000 * (latitude - 35) + 500 * (longitude - 138);
    };
    const auto high = [](double, double) { return 900.0; };
    const double step = 0.001;
    // Two neighbours, west in a file and east in an archive, and a coarser tile under both and
    // beyond them to the north.
    const std::string west = WriteText(folder.Path() + "/FG-GML-a-DEM5A.xml", DemXml(Tile(35.0, 138.0, step, plane)));
    const std::string east =
        WriteZip(folder.Path() + "/east.zip", {{"FG-GML-b-DEM5A.xml", DemXml(Tile(35.0, 138.01, step, plane))}});
    const std::string coarse =
        WriteText(folder.Path() + "/FG-GML-c-DEM10B.xml", DemXml(Tile(35.0, 138.0, 2 * step, high)));
    GsiDemMosaic mosaic;
    // The coarse tile is given first, so the order of the layers must come from the cell size and
    // not from the arguments. Three tiles make two layers because the two neighbours share a cell
    // size.
    ASSERT_EQ(mosaic.Open({coarse, west, east}, std::nullopt, nullptr), "");
    ASSERT_EQ(mosaic.Layers().size(), 2u);
    EXPECT_NEAR(mosaic.Layers()[0].pixelWidth, step, 1e-12) << "the finest layer first";
    const HeightSource& source = mosaic.Source();
    struct Point {
        double latitude, longitude, expected;
        const char* what;
    };
    // The seam point lies halfway between the centres at 138.0095 in the west tile and 138.0105 in
    // the east one, so its height needs a cell from each, one read from a plain file and one from
    // an archive.
    const Point points[] = {
        {35.0055, 138.0033, plane(35.0055, 138.0033), "inside the west tile"},
        {35.0055, 138.0100, plane(35.0055, 138.0100), "on the seam, between the two tiles' cells"},
        {35.0055, 138.0177, plane(35.0055, 138.0177), "inside the east tile"},
        {35.0150, 138.0050, 900.0, "north of the fine tiles, where only the coarse one is"},
    };
    for (const Point& p : points) EXPECT_NEAR(source.height(p.latitude, p.longitude), p.expected, 0.01) << p.what;
    EXPECT_TRUE(std::isnan(source.height(35.0055, 138.0300))) << "beyond every tile";
    // The extent runs between the outermost cell centres, not the tiles' edges. The fine layer
    // sets south (35 + 0.0005) and east (138.02 - 0.0005); the coarse one, whose half cell is
    // 0.001, sets north (35.02 - 0.001).
    EXPECT_NEAR(source.extent.south, 35.0005, 1e-9);
    EXPECT_NEAR(source.extent.east, 138.0195, 1e-9);
    EXPECT_NEAR(source.extent.north, 35.019, 1e-9);

    GsiDemMosaic inRegion;
    // The box is south, west, north, east. The west tile ends at 138.01, short of the region's
    // 138.012, so the finest layer has the 10 columns of one tile instead of the 20 of two.
    ASSERT_EQ(inRegion.Open({coarse, west, east}, GeoBox{35.001, 138.012, 35.009, 138.018}, nullptr), "");
    EXPECT_EQ(inRegion.Layers().front().columns, 10) << "only the east tile and the coarse one meet the region";
}

} // namespace
} // namespace kestal::tools
