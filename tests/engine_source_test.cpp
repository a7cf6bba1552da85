// Data source resolution: the named USGS file, the automatic search, the Kashmir index and the
// shade depth of each grid.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/data_source.h"
#include "formats/usgs_dcw.h"
#include "platform/screen_console.h"
#include "tests/fixtures/format_writers.h"
#include "tests/fixtures/temp_folder.h"

namespace kestal {
namespace {

struct SourceRig {
    fixtures::TempFolder folder;
    ScreenConsole console;
    Engine engine;
    SourceRig(SourceKind source, const std::string& reference) {
        engine.console = &console;
        engine.view = std::make_unique<ViewSpec>();
        engine.settings.sourceKind = source;
        engine.settings.referenceName = reference;
        engine.settings.dataFolder = folder.DataFolder();
        engine.terrain.meshIndex.assign(kLatCodes, std::vector<std::uint16_t>(kLonCodes * 8 * 8, 0));
    }
    // An empty file stands for a USGS file: only its name is looked at here.
    void Touch(const std::string& name) { std::ofstream(folder.Path() + "/" + name) << "x"; }
    void WriteIndex(const std::string& name, const std::string& text) {
        std::ofstream(folder.Path() + "/" + name, std::ios::binary) << text;
    }
    std::uint16_t Entry(int a, int c, int R, int C) const {
        return engine.terrain
            .meshIndex[static_cast<std::size_t>(a - 30)][static_cast<std::size_t>(((c - 22) * 8 + R) * 8 + C)];
    }
};

constexpr const char* kNoUsgsFile = "the USGS-DCW File does not exist.";

TEST(ResolveDataSource, ANamedUsgsFileMustExist) {
    SourceRig rig(SourceKind::Usgs, "haiti.bil");
    ResolveDataSource(rig.engine);
    EXPECT_EQ(rig.console.Line(1), kNoUsgsFile);
    EXPECT_EQ(rig.engine.runGoesOn, 0);
}

TEST(ResolveDataSource, ANamedUsgsFileGivesItsTableRow) {
    struct Case {
        const char* file;
        const char* reference;
        int row;
        int rowBytes;
        const char* what;
    };
    const Case cases[] = {
        {"HAITI.BIL", "haiti.bil", 4, 2642, "found whatever the case of its name"},
        {"AF_LK_D2.BIL", "AF_LK_D2.BIL", 1, 13200, "the widest file"},
        {"MYDEM.BIL", "MYDEM.BIL", 5, 5978, "an unknown name takes the row its letters give"},
    };
    for (const Case& c : cases) {
        SourceRig rig(SourceKind::Usgs, c.reference);
        rig.Touch(c.file);
        ResolveDataSource(rig.engine);
        EXPECT_EQ(rig.engine.runGoesOn, 1) << c.what;
        EXPECT_EQ(rig.engine.settings.sourceKind, SourceKind::Usgs) << c.what;
        EXPECT_EQ(rig.engine.terrain.dcwFileIndex, c.row) << c.what;
        EXPECT_EQ(rig.engine.terrain.dcwRowBytes, c.rowBytes) << c.what;
        EXPECT_NEAR(rig.engine.view->shadeDepth, 2.0 * 30 / 11.25, 1e-12) << c.what;
        EXPECT_EQ(rig.console.Line(1), "") << c.what;
    }
}

TEST(ResolveDataSource, TheAutomaticSearchUsesTheLastFileFound) {
    struct Case {
        std::vector<std::string> files;
        SourceKind source;
        int row;
        const char* reference;
        const char* what;
    };
    const Case cases[] = {
        {{"ALPS.BIL", "JN_DEM.BIL"}, SourceKind::Usgs, 5, "JN_DEM.BIL", "JN_DEM comes after ALPS"},
        {{"madagas.bil", "alps.bil"}, SourceKind::Usgs, 6, "MADAGAS.BIL", "names in lower case"},
        {{"HAITI.BIL"}, SourceKind::Usgs, 4, "HAITI.BIL", "one file"},
        {{}, SourceKind::Automatic, 5, "SEM.MSH", "no file: the GSI files are read"},
    };
    for (const Case& c : cases) {
        SourceRig rig(SourceKind::Automatic, "");
        for (const std::string& file : c.files) rig.Touch(file);
        ResolveDataSource(rig.engine);
        EXPECT_EQ(rig.engine.settings.sourceKind, c.source) << c.what;
        EXPECT_EQ(rig.engine.settings.referenceName, c.reference) << c.what;
        if (c.source != SourceKind::Usgs) {
            EXPECT_DOUBLE_EQ(rig.engine.view->shadeDepth, 2.0) << c.what;
            continue;
        }
        EXPECT_EQ(rig.engine.terrain.dcwFileIndex, c.row) << c.what;
        EXPECT_EQ(rig.engine.terrain.dcwRowBytes, 2 * kDcwFiles[static_cast<std::size_t>(c.row)].columns) << c.what;
        EXPECT_NEAR(rig.engine.view->shadeDepth, 2.0 * 30 / 11.25, 1e-12) << c.what << ": scaled once";
        EXPECT_DOUBLE_EQ(rig.engine.view->gridSpacing, 2000.0 / 3) << c.what << ": the 30-second grid";
        EXPECT_DOUBLE_EQ(rig.engine.view->latitudeShift, 0) << c.what;
    }
}

// An empty reference name asks for the search even though the source is already Usgs, and a file
// found that way leaves the console empty.
TEST(ResolveDataSource, AUsgsSourceWithoutANameSearches) {
    SourceRig rig(SourceKind::Usgs, "");
    rig.Touch("ALPS.BIL");
    ResolveDataSource(rig.engine);
    EXPECT_EQ(rig.engine.settings.sourceKind, SourceKind::Usgs);
    EXPECT_EQ(rig.engine.settings.referenceName, "ALPS.BIL");
    EXPECT_EQ(rig.engine.terrain.dcwFileIndex, 0);
    EXPECT_EQ(rig.console.Line(1), "");
}

TEST(ResolveDataSource, ADataFolderOfBackslashIsTheCurrentDirectory) {
    SourceRig rig(SourceKind::Usgs, "HAITI.BIL");
    rig.Touch("HAITI.BIL");
    rig.engine.settings.dataFolder = "\\";
    // The current directory belongs to the whole process, so it is put back straight after the
    // call, before the checks and before the rig and its folder go away.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(rig.folder.Path());
    ResolveDataSource(rig.engine);
    std::filesystem::current_path(previous);
    EXPECT_EQ(rig.engine.runGoesOn, 1);
    EXPECT_EQ(rig.engine.terrain.dcwFileIndex, 4);
}

TEST(ResolveDataSource, TheKashmirIndexNamesTheRecordOfEachMesh) {
    SourceRig rig(SourceKind::Automatic, "");
    rig.WriteIndex("SEM.IDX",
                   "5339461234\r\n"                      // 1: 5339, row 4, column 6
                   "53394\r\n"                           // 2: too short, counted
                   "\r\n"                                // 3: empty, counted
                   "533980\r\n"                          // 4: column 8 is not a second-level digit
                   "523977 and the rest of the line\r\n" // 5
                   "532100\r\n"                          // 6: longitude code 21 is outside the readers' range
                   "775600\r\n"                          // 7: latitude code 77 is outside
                   "305600\r\n"                          // 8: the first latitude code, the last longitude code
                   "7622\n"                              // 9: too short
                   "762277");                            // 10: the last line has no line end
    ResolveDataSource(rig.engine);
    EXPECT_EQ(rig.engine.settings.sourceKind, SourceKind::Kashmir);
    EXPECT_EQ(rig.engine.settings.referenceName, "SEM.MSH");
    struct Case {
        int a, c, R, C;
        int record;
    };
    const Case cases[] = {
        {53, 39, 4, 6, 1},  {52, 39, 7, 7, 5}, {30, 56, 0, 0, 8},
        {76, 22, 7, 7, 10}, {53, 39, 4, 7, 0}, {53, 39, 0, 0, 0},
    };
    for (const Case& k : cases) EXPECT_EQ(rig.Entry(k.a, k.c, k.R, k.C), k.record) << k.a << k.c << k.R << k.C;
}

// Record numbers are 16 bits: a line past 65535 used to wrap around and point a mesh at the data
// of another one (line 65537 read as record 1), after reading a huge index byte by byte to its end.
TEST(ResolveDataSource, AKashmirIndexIsReadOnlyAsFarAsItsRecordNumbersReach) {
    SourceRig rig(SourceKind::Automatic, "");
    std::string index;
    for (int line = 1; line < 65535; ++line) index += "\r\n";
    index += "523900 the last line that can be stored\r\n";   // line 65535
    index += "523901 beyond it\r\n\r\n533902 wraps to 2\r\n"; // lines 65536 to 65538
    rig.WriteIndex("SEM.IDX", index);
    ResolveDataSource(rig.engine);
    EXPECT_EQ(rig.engine.settings.sourceKind, SourceKind::Kashmir);
    EXPECT_EQ(rig.Entry(52, 39, 0, 0), 65535);
    EXPECT_EQ(rig.Entry(52, 39, 0, 1), 0) << "line 65536 has no record number";
    EXPECT_EQ(rig.Entry(53, 39, 0, 2), 0) << "line 65538 is not record 2";
}

// A sparse index of a gigabyte holds no line end after its first line: it used to be read to its
// end (a 10 GB one took 13 s) for a line no record number could reach. Reading stops where the
// last usable line must have ended, 65535 lines of 255 bytes and a CR LF each.
TEST(ResolveDataSource, AKashmirIndexWithoutLineEndsIsNotReadToItsEnd) {
    SourceRig rig(SourceKind::Automatic, "");
    rig.WriteIndex("SEM.IDX", "533900 the first line\r\n");
    const std::string path = rig.folder.Path() + "/SEM.IDX";
    std::filesystem::resize_file(path, 1ULL << 30); // a gigabyte of zeros, not written out
    {
        std::ofstream tail(path, std::ios::binary | std::ios::app);
        tail << "\r\n533901 a line after a gigabyte\r\n";
    }
    ResolveDataSource(rig.engine);
    EXPECT_EQ(rig.engine.settings.sourceKind, SourceKind::Kashmir);
    EXPECT_EQ(rig.Entry(53, 39, 0, 0), 1);
    EXPECT_EQ(rig.Entry(53, 39, 0, 1), 0) << "nothing after the last usable line is read";
}

TEST(ResolveDataSource, ANamedKashmirFileHasItsIndexBesideIt) {
    SourceRig rig(SourceKind::Kashmir, "kash.msh");
    // The index shares the stem of the reference name and has the extension IDX. SEM.IDX names a
    // different mesh, 533902, so reading it by mistake would show up as an entry there.
    rig.WriteIndex("kash.IDX", "533900\n533901\n");
    rig.WriteIndex("SEM.IDX", "533902\n");
    ResolveDataSource(rig.engine);
    EXPECT_EQ(rig.engine.settings.sourceKind, SourceKind::Kashmir);
    EXPECT_EQ(rig.engine.settings.referenceName, "kash.MSH");
    EXPECT_EQ(rig.Entry(53, 39, 0, 1), 2);
    EXPECT_EQ(rig.Entry(53, 39, 0, 2), 0) << "SEM.IDX is not read";
}

TEST(ResolveDataSource, AKashmirSourceWithoutAnIndexKeepsAnEmptyOne) {
    SourceRig rig(SourceKind::Kashmir, "");
    ResolveDataSource(rig.engine);
    // A source set to Kashmir stays so with an empty folder, whereas the automatic search in an
    // empty folder stays Automatic.
    EXPECT_EQ(rig.engine.settings.sourceKind, SourceKind::Kashmir);
    EXPECT_EQ(rig.engine.settings.referenceName, "SEM.MSH");
    EXPECT_EQ(rig.Entry(53, 39, 0, 0), 0);
}

TEST(ResolveDataSource, AnIndexThatCannotBeReadChoosesKashmirWithoutEntries) {
    // A folder under the index's name cannot be read by anyone; a file without read permission
    // only by the superuser, so that case is left out when the tests run as root.
    struct Case {
        const char* what;
        bool asRootToo;
        std::function<void(const SourceRig&)> make;
    };
    const Case cases[] = {
        {"a folder named SEM.IDX", true,
         [](const SourceRig& rig) { std::filesystem::create_directory(rig.folder.Path() + "/SEM.IDX"); }},
        {"an index without read permission", false,
         [](const SourceRig& rig) {
             std::ofstream(rig.folder.Path() + "/SEM.IDX") << "533900\n";
             std::filesystem::permissions(rig.folder.Path() + "/SEM.IDX", std::filesystem::perms::none);
         }},
    };
    for (const Case& c : cases) {
        if (!c.asRootToo && ::geteuid() == 0) continue;
        SourceRig rig(SourceKind::Automatic, "");
        c.make(rig);
        ResolveDataSource(rig.engine);
        EXPECT_EQ(rig.engine.settings.sourceKind, SourceKind::Kashmir) << c.what;
        EXPECT_EQ(rig.Entry(53, 39, 0, 0), 0) << c.what;
    }
}

TEST(ResolveDataSource, TheShadeDepthFollowsTheGrid) {
    // The depth is multiplied by the grid's step, then divided by the 250 m step, in that order:
    // it enters the colours, so even the last bit of the product must be the same.
    struct Case {
        SourceKind source;
        const char* file;
        double shade;
        double expected;
        const char* what;
    };
    const Case cases[] = {
        {SourceKind::Mesh50, "", 4.0, 0.8, "50 m: /G4 becomes 0.8"},
        {SourceKind::Mesh50, "", 2.0, 0.4, "50 m default"},
        {SourceKind::Mesh50, "", 0.3, 0.3 * 2.25 / 11.25, "50 m: /G0.3, product before quotient"},
        {SourceKind::Usgs, "HAITI.BIL", 0.7, 0.7 * 30 / 11.25, "named USGS file: /G0.7"},
        {SourceKind::Usgs, "", 1.1, 1.1 * 30 / 11.25, "searched USGS file: /G1.1"},
        {SourceKind::Gsi, "", 2.0, 2.0, "250 m: unchanged"},
        {SourceKind::NoTerrain, "", 3.0, 3.0, "no terrain: unchanged"},
    };
    for (const Case& c : cases) {
        SourceRig rig(c.source, c.file);
        if (c.source == SourceKind::Usgs) rig.Touch(*c.file != '\0' ? c.file : "ALPS.BIL");
        rig.engine.view->shadeDepth = c.shade;
        ResolveDataSource(rig.engine);
        EXPECT_EQ(rig.engine.view->shadeDepth, c.expected) << c.what;
        EXPECT_EQ(rig.engine.settings.sourceKind, c.source) << c.what;
    }
}

} // namespace
} // namespace kestal
