/*
 * Checks a made-up landscape that is written out as 250 m (.SEM) and 50 m (.MEM) mesh files with a
 * peak list. The fixture writes it once into a temporary folder, and its tests read that folder
 * back through the engine's own readers, comparing heights with the SampleLandscape model, with
 * bounds for known places, or with the list. Node250 and Node50 turn a WGS84 position into the
 * row, mesh and column the readers take. The last two tests leave the fixture aside and run the
 * command itself in a shell, for equal output from two runs and for its exit status on failure.
 */
#include "tools/sample_terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "formats/peak_file.h"
#include "platform/cp932.h"
#include "render/surface_fill.h"
#include "terrain/gsi_mesh.h"
#include "tests/fixtures/temp_folder.h"
#include "tools/sample_landscape.h"
#include "tools/tests/tool_test_support.h"

namespace kestal::tools {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The 250 m or 50 m node whose cell holds a WGS84 position, as the engine reads it.
struct Node {
    // The row r counts northwards from latitude 34 across all meshes and is negative south of it;
    // a and c are the mesh's latitude and longitude codes, and j is the column within that mesh,
    // from its west edge.
    int r, a, c, j;
};
Node Node250(double latitude, double longitude) {
    // The 12″ taken from the latitude and added to the longitude carry WGS84 onto the files'
    // Tokyo-datum grid, with 480 rows and 320 columns to a degree. Position 35.0, 138.0 gives
    // 0.99667 * 480 = 478.4, row 478. The floor matters south of latitude 34, where a plain cast
    // would round towards zero and land one row too far north.
    const int r = static_cast<int>(std::floor((latitude - 12.0 / 3600 - 34) * 480));
    const double east = longitude + 12.0 / 3600;
    const int c = static_cast<int>(std::floor(east)) - 100;
    // A mesh is 320 rows high and row 0 opens mesh 51. Adding 16000, which is 50 * 320, keeps the
    // dividend positive for rows south of latitude 34, where integer division would otherwise
    // round the wrong way. Row 478 gives 16478 / 320 + 1 = 52.
    return {r, (r + 16000) / 320 + 1, c, static_cast<int>(std::floor((east - 100 - c) * 320))};
}
Node Node50(double latitude, double longitude) {
    // The same steps on a grid five times finer: 2400 rows and 1600 columns to a degree, 1600 rows
    // to a mesh, and 80000 = 50 * 1600. The column runs from 0 to 1599 across the whole mesh,
    // although the .MEM files each hold only a part of it.
    const int r = static_cast<int>(std::floor((latitude - 12.0 / 3600 - 34) * 2400));
    const double east = longitude + 12.0 / 3600;
    const int c = static_cast<int>(std::floor(east)) - 100;
    return {r, (r + 80000) / 1600 + 1, c, static_cast<int>(std::floor((east - 100 - c) * 1600))};
}

class SampleTerrain : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, because all its tests only read the files.
    // The message is kept instead of being asserted here, so that SetUp can fail each test with
    // it.
    static void SetUpTestSuite() {
        folder_ = new fixtures::TempFolder;
        error_ = new std::string(WriteSampleTerrain(folder_->Path()));
    }
    static void TearDownTestSuite() {
        delete folder_;
        delete error_;
    }
    // A fatal failure in SetUp keeps the test's body from running, so no test reads a folder that
    // was only partly written.
    void SetUp() override { ASSERT_EQ(*error_, ""); }
    static std::string Folder() { return folder_->Path(); }

    static float Height250(double latitude, double longitude) {
        const Node n = Node250(latitude, longitude);
        // Each reading opens the folder anew, so no state passes from one height to the next. The
        // value is returned as read, and the caller has to test it for no data.
        testing::ReaderRig rig(Folder());
        return rig.Sem(n.r, n.a, n.c)[static_cast<std::size_t>(n.j)];
    }
    static float Height50(double latitude, double longitude) {
        const Node n = Node50(latitude, longitude);
        testing::ReaderRig rig(Folder());
        return rig.Mem(n.r, n.a, n.c)[static_cast<std::size_t>(n.j)];
    }

private:
    // Pointers, so that the folder and the message live exactly from SetUpTestSuite to
    // TearDownTestSuite and not until the program's static objects are destroyed.
    static inline fixtures::TempFolder* folder_ = nullptr;
    static inline std::string* error_ = nullptr;
};

TEST_F(SampleTerrain, HoldsEveryMeshInTheFormOfTheMeshMapAndTheMarker) {
    EXPECT_TRUE(fs::exists(fs::path(Folder()) / kCompleteMarker));
    ASSERT_FALSE(SampleSemMeshes().empty());
    ASSERT_FALSE(SampleMemMeshes().empty());
    const SampleLandscape landscape;
    for (const MeshCode& m : SampleSemMeshes()) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d%02d.SEM", m.latitudeCode, m.longitudeCode);
        const fs::path path = fs::path(Folder()) / name;
        ASSERT_TRUE(fs::exists(path)) << name;
        ASSERT_NE(GsiMeshForm(m.latitudeCode, m.longitudeCode), 0) << name << " has no 250 m data in the mesh map";
        // The size is fixed only for form 2. Meshes of another form are checked through their
        // heights alone.
        if (GsiMeshForm(m.latitudeCode, m.longitudeCode) == 2) {
            EXPECT_EQ(fs::file_size(path), 1020u + 320u * 1611u) << name << " is full in the mesh map";
        }
        // The engine reads the landscape where it belongs, whatever the form.
        testing::ReaderRig rig(Folder());
        // Steps of 37 rows and 29 columns visit 9 * 12 = 108 of a mesh's 102400 nodes, including
        // its first row and both its first and last columns.
        for (int r = testing::FirstSemRow(m.latitudeCode); r < testing::FirstSemRow(m.latitudeCode) + 320; r += 37) {
            const std::vector<float> heights = rig.Sem(r, m.latitudeCode, m.longitudeCode);
            for (int j = 0; j < 320; j += 29) {
                // The model is asked at the place where the engine draws the node, so a mistake in
                // the datum shift or in the half-cell offset shows up as a wrong height. NaN from
                // the model means sea, which the file must hold as no data.
                const double model =
                    landscape.Height(testing::Drawn250Latitude(r), testing::Drawn250Longitude(m.longitudeCode, j));
                const float h = heights[static_cast<std::size_t>(j)];
                if (std::isnan(model)) {
                    EXPECT_TRUE(testing::IsNoData(h)) << name << " row " << r << " column " << j << " is sea";
                } else {
                    EXPECT_NEAR(h, model, 0.051) << name << " row " << r << " column " << j;
                }
            }
        }
    }
    for (const MeshCode& m : SampleMemMeshes()) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d%02d%d%d.MEM", m.latitudeCode, m.longitudeCode, m.row, m.column);
        EXPECT_TRUE(fs::exists(fs::path(Folder()) / name)) << name;
    }
}

// Requirements on the landscape at the places the two standard views look at, read back from the
// files by the engine's readers (NaN bounds: the sea, no data).
struct Landmark {
    const char* what;
    double latitude, longitude;
    double lowest, highest; // metres
};

// clang-format off
constexpr Landmark landmarks[] = {
    {"the default viewpoint stands on land", 35.0, 138.0, 200, 2000},
    {"the starting view's summit lies below its eye at 3192 m", 35 + 40 / 60.0 + 17 / 3600.0, 138 + 14 / 60.0 + 31 / 3600.0,
     2800, 3191},
    {"the volcano rises far above the ranges", 35.38, 137.95, 3500, 3999},
};
// clang-format on

TEST_F(SampleTerrain, ShowsMountainsWhereTheStandardViewsLook) {
    for (const Landmark& l : landmarks) {
        // The highest node within about 300 m, in both grids.
        float highest250 = -1, highest50 = -1;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // Steps of 0.0027° and 0.0033° are about 300 m each way and a little over one node
                // (1.3 rows, 1.06 columns), so the nine positions fall on nine different nodes.
                highest250 = std::max(highest250, Height250(l.latitude + dy * 0.0027, l.longitude + dx * 0.0033));
            }
        // Only the node at the position itself is read in the 50 m grid, without the search around
        // it, which is why the lower bound below is relaxed by 150 m.
        highest50 = Height50(l.latitude, l.longitude);
        EXPECT_GE(highest250, l.lowest) << l.what << " (250 m)";
        EXPECT_LE(highest250, l.highest) << l.what << " (250 m)";
        // The 50 m heights are compared only north of 35°20′ and east of 137.5°. That leaves out
        // the default viewpoint at latitude 35.0 and keeps the other two landmarks.
        const bool in50 = l.latitude > 35 + 1 / 3.0 && l.longitude > 137.5;
        if (in50) {
            EXPECT_GE(highest50, l.lowest - 150) << l.what << " (50 m)";
            EXPECT_LE(highest50, l.highest) << l.what << " (50 m)";
        }
    }
}

TEST_F(SampleTerrain, TheLandEndsInTheSea) {
    struct Sea {
        double latitude, longitude;
        const char* what;
    };
    constexpr Sea seas[] = {
        {34.30, 138.0, "south of the land"}, {36.60, 138.0, "north of the land"}, {34.50, 139.5, "south-east"}};
    for (const Sea& s : seas) EXPECT_TRUE(testing::IsNoData(Height250(s.latitude, s.longitude))) << s.what;
}

// The renderer's samples hold their angles in radians, while the callers work in degrees.
TerrainSample SampleAt(double latitude, double longitude, float height) {
    TerrainSample s;
    s.latitude = latitude * std::numbers::pi / 180;
    s.longitude = longitude * std::numbers::pi / 180;
    s.height = height;
    return s;
}

TEST_F(SampleTerrain, LakesAreFlatAtHeightsTheRendererPaintsAsWater) {
    const SampleLandscape landscape;
    // Without this the loop would pass on an empty list of lakes.
    ASSERT_GE(landscape.Lakes().size(), 3u);
    for (const SampleLake& lake : landscape.Lakes()) {
        // Quads of four neighbouring nodes at the lake's centre, in both grids, on the files' own
        // (Tokyo-datum) grid as the renderer sees them.
        for (const bool fine : {false, true}) {
            const Node n = fine ? Node50(lake.latitude, lake.longitude) : Node250(lake.latitude, lake.longitude);
            // The 50 m grid is checked only for lakes between 35°20′ and 36°20′; the 250 m grid is
            // checked for all of them.
            if (fine && !(lake.latitude > 35 + 1 / 3.0 && lake.latitude < 36 + 1 / 3.0)) continue;
            testing::ReaderRig rig(Folder());
            // Rows count northwards, so n.r + 1 is the northern edge of the quad. Both rows use
            // the mesh code of the southern one, so a lake's centre must not lie in the top row of
            // its mesh.
            const std::vector<float> north = fine ? rig.Mem(n.r + 1, n.a, n.c) : rig.Sem(n.r + 1, n.a, n.c);
            testing::ReaderRig rigSouth(Folder());
            const std::vector<float> south = fine ? rigSouth.Mem(n.r, n.a, n.c) : rigSouth.Sem(n.r, n.a, n.c);
            const double rows = fine ? 2400 : 480, columns = fine ? 1600 : 320;
            // Gives the centre of a cell in the files' own datum, so the 12″ shift of Node250 and
            // Node50 is not undone. Row 478 of the 250 m grid lies at 34 + 478.5 / 480 =
            // 34.996875.
            auto latitudeOf = [&](int r) { return 34 + (r + 0.5) / rows; };
            auto longitudeOf = [&](int j) { return 100 + n.c + (j + 0.5) / columns; };
            const auto at = [](const std::vector<float>& row, int j) { return row[static_cast<std::size_t>(j)]; };
            const TerrainSample FL = SampleAt(latitudeOf(n.r + 1), longitudeOf(n.j), at(north, n.j));
            const TerrainSample FR = SampleAt(latitudeOf(n.r + 1), longitudeOf(n.j + 1), at(north, n.j + 1));
            const TerrainSample NL = SampleAt(latitudeOf(n.r), longitudeOf(n.j), at(south, n.j));
            const TerrainSample NR = SampleAt(latitudeOf(n.r), longitudeOf(n.j + 1), at(south, n.j + 1));
            // The comparison is exact, so a lake's level must survive being stored in both grids
            // unchanged. One corner is enough here, as the next check takes all four.
            EXPECT_EQ(FL.height, static_cast<float>(lake.level))
                << "lake at " << lake.level << (fine ? " 50 m" : " 250 m");
            EXPECT_TRUE(IsLakeSurface(FL, FR, NL, NR)) << "lake at " << lake.level << (fine ? " 50 m" : " 250 m");
        }
    }
}

TEST_F(SampleTerrain, ListsItsOwnSummitsUnderInventedNames) {
    const std::string file = Folder() + "/" + kSamplePeakList;
    const PeakList list = ReadPeakList(file);
    const std::vector<Peak> peaks = PeaksOf(list);
    const std::vector<SampleSummit> summits = SampleSummits();
    // Peaks and summits are compared by index below, so the sizes must match and SampleSummits
    // must come in the order of the list.
    ASSERT_EQ(peaks.size(), summits.size());
    ASSERT_GE(peaks.size(), 10u);
    EXPECT_TRUE(list.notes.empty());
    // The comment lines say that the names are invented.
    const std::string text = Cp932ToUtf8(ReadAll(file));
    EXPECT_NE(text.find("; 見本地形は合成された架空の地形です。山名はすべて架空のもので"), std::string::npos);

    const SampleLandscape landscape;
    bool startingViewSummit = false;
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        const Peak& peak = peaks[i];
        EXPECT_EQ(peak.name, summits[i].name);
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the name begins with the prefix.
        EXPECT_EQ(peak.name.rfind("見本", 0), 0u) << peak.name;
        ASSERT_TRUE(peak.latitude && peak.longitude && peak.height) << peak.name;
        const double latitude = DecimalDegrees(*peak.latitude), longitude = DecimalDegrees(*peak.longitude);
        // The list writes positions in whole seconds, which moves them by up to 0.5″; the
        // tolerance is just above that.
        EXPECT_NEAR(latitude, summits[i].latitude, 0.6 / 3600) << peak.name;
        EXPECT_NEAR(longitude, summits[i].longitude, 0.6 / 3600) << peak.name;
        // The listed height is the highest node of the 250 m grid around the position, so the eye
        // placed there stands on the summit the drawing shows, never below its ground.
        float top = -1;
        // 7.5″ is one row (1/480°) and 11.25″ one column (1/320°), so the nine positions cover the
        // node under the summit and its eight neighbours.
        for (const double dy : {-7.5, 0.0, 7.5})
            for (const double dx : {-11.25, 0.0, 11.25})
                top = std::max(top, Height250(latitude + dy / 3600, longitude + dx / 3600));
        const bool startingView = peak.latitudeText == "35.4017" && peak.longitudeText == "138.1431";
        // On WGS84, as the positions are, the files' heights are drawn 39 m higher.
        top += 39;
        EXPECT_GE(*peak.height, top - 0.5) << peak.name;
        // The starting view's summit takes its height from the landscape model at its position,
        // not from the nodes. It may therefore stand above the highest node around it, while the
        // other summits must match that node within 0.5 m.
        if (startingView) {
            startingViewSummit = true;
            EXPECT_NEAR(*peak.height, landscape.Height(latitude, longitude) + 39, 0.5);
        } else {
            EXPECT_NEAR(*peak.height, top, 0.5) << peak.name;
        }
        if (i > 0) {
            EXPECT_LE(*peak.height, *peaks[i - 1].height) << "highest first";
        }
    }
    EXPECT_TRUE(startingViewSummit) << "the main form's starting view stands on a listed summit";
}

TEST(SampleTerrainCommand, WritesTheSameBytesEveryTime) {
    fixtures::TempFolder first, second;
    for (const fixtures::TempFolder* f : {&first, &second}) {
        const std::string command =
            std::string("\"") + KESTAL_SAMPLE_EXE + "\" \"" + f->Path() + "/sample\" > /dev/null";
        // The quotes keep a path with blanks in one piece for the shell. The folder "sample" does
        // not exist yet, so the command has to make it.
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    int files = 0;
    for (const auto& entry : fs::directory_iterator(first.Path() + "/sample")) {
        const fs::path other = fs::path(second.Path()) / "sample" / entry.path().filename();
        ASSERT_TRUE(fs::exists(other)) << entry.path().filename();
        EXPECT_TRUE(ReadAll(entry.path()) == ReadAll(other)) << entry.path().filename() << " differs";
        ++files;
    }
    // The mesh files, the peak list and the marker.
    EXPECT_EQ(files, static_cast<int>(SampleSemMeshes().size() + SampleMemMeshes().size() + 2));
}

TEST(SampleTerrainCommand, FailsOnAFolderItCannotMake) {
    fixtures::TempFolder folder;
    // A plain file stands where a parent folder is needed, so making the folder fails whatever
    // rights the user running the test has.
    std::ofstream(folder.Path() + "/plain") << "x";
    const std::string command =
        std::string("\"") + KESTAL_SAMPLE_EXE + "\" \"" + folder.Path() + "/plain/sample\" 2> /dev/null";
    const int status = std::system(command.c_str());
    // On POSIX systems std::system returns a wait status, not the exit code, so it has to be
    // unpacked first. Asking for exactly 1 tells the command's own refusal from a crash or from
    // the shell's 127 for a program it cannot find.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

} // namespace
} // namespace kestal::tools
