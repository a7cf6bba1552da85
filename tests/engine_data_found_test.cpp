// What a drawing found of its terrain data: a picture of nothing but sea and sky, or one with
// meshes missing, says so, naming the folder searched and the files not found there.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/data_found.h"
#include "engine/run_engine.h"
#include "platform/screen_console.h"
#include "terrain/gsi_mesh.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/format_writers.h"
#include "tests/fixtures/temp_folder.h"

namespace kestal {
namespace {

struct MissingCase {
    std::vector<std::string> absent, used, expected;
    const char* what;
};

TEST(MissingDataFiles, NamesEachMeshWithoutAFileOnce) {
    // clang-format off
    const MissingCase cases[] = {
        {{"d/5339.SEM", "d/5339.TEM", "d/5339AV.TEM"}, {}, {"5339.SEM"}, "a mesh's 1 km files stand behind its 250 m file"},
        {{"d/5338.SEM"}, {"d/5338.TEM"}, {}, "a mesh read from its 1 km file is not missing"},
        {{"d/5338AV.TEM", "d/5338.SEM"}, {"d/5338.tem"}, {}, "names in any case"},
        {{"d/533844.MEM", "5338/533844.MEM"}, {}, {"533844.MEM"}, "a 50 m file looked for in two folders"},
        {{"d/533845.MEM"}, {"5338/533845.MEM"}, {}, "a 50 m file found in its mesh's folder"},
        {{"d/533844.BMP", "d/533844.MEM"}, {}, {"533844.MEM"}, "colour pictures are not terrain"},
        {{"d/5440.SEM", "d/5339.SEM"}, {}, {"5339.SEM", "5440.SEM"}, "sorted"},
    };
    // clang-format on
    for (const MissingCase& c : cases) {
        const std::unordered_set<std::string> absent(c.absent.begin(), c.absent.end());
        const std::unordered_set<std::string> used(c.used.begin(), c.used.end());
        EXPECT_EQ(MissingDataFiles(absent, used), c.expected) << c.what;
    }
}

double Hills(double latitude, double longitude) {
    return 600 + 300 * std::sin(latitude * 40) * std::cos(longitude * 30);
}

// Whole drawings of a view at 35°40' N 138°30' E (mesh 5338), 20 km to the north, in a folder of
// their own with the terrain files each case writes.
struct FoundCase {
    const char* what;
    std::vector<int> meshes; // longitude codes of the 250 m files of latitude code 53 written
    std::string dataFolder;  // sub-folder of the data, "" the current folder
    bool viaOption;          // the folder given beside the slots (as --data), not in "/R"
    bool noTerrain;
    std::vector<std::string> missing;
};

TEST(DataFound, SaysWhatADrawingDidNotFind) {
    const std::string longName(120, 'd');
    // The view from near the west edge of mesh 5338, facing north: its left side reaches into 5337;
    // the rows read reach 5339 as well, but no part of it can be in the picture.
    const FoundCase cases[] = {
        {"an empty folder", {}, "", false, true, {"5337.SEM", "5338.SEM"}},
        {"a folder that was moved away", {}, "moved", false, true, {"5337.SEM", "5338.SEM"}},
        {"the viewpoint's mesh only", {38}, "", false, false, {"5337.SEM"}},
        {"every mesh in the view", {37, 38}, "", false, false, {}},
        {"a long folder beside the slots", {37, 38, 39}, longName + "/" + longName, true, false, {}},
        {"a long folder missing its data", {}, longName, true, true, {"5337.SEM", "5338.SEM"}},
    };
    for (const FoundCase& c : cases) {
        fixtures::TempFolder folder;
        fixtures::InFolder inFolder(folder);
        ASSERT_TRUE(inFolder.Entered());
        const std::string data = c.dataFolder.empty() ? folder.Path() : folder.SubFolder(c.dataFolder);
        if (c.dataFolder == "moved") std::filesystem::remove(data);
        for (int lon : c.meshes)
            fixtures::WriteSemFile(data, 53, lon,
                                   GsiMeshForm(53, lon) == 2 ? fixtures::MeshForm::Full : fixtures::MeshForm::Compact,
                                   Hills);
        Engine engine;
        ScreenConsole console;
        engine.console = &console;
        ClearMissingFiles(engine.missingFiles);
        const std::vector<std::string> slots = {"AUTO", "/B35.4000", "/L138.0300", "/A900",
                                                "/P20", "/O0",       "/X64",       "/Y16"};
        for (std::size_t i = 0; i < slots.size(); ++i) engine.params.slot[i + 1] = slots[i];
        if (c.viaOption) {
            engine.params.slot[9] = "/R";
            engine.params.dataFolder = data;
        } else if (!c.dataFolder.empty()) {
            engine.params.slot[9] = "/R" + c.dataFolder + "/";
        }
        RunEngine(engine);
        EXPECT_TRUE(engine.outcome.written) << c.what << ": the picture is still written";
        EXPECT_EQ(engine.found.noTerrain, c.noTerrain) << c.what;
        EXPECT_EQ(engine.found.missing, c.missing) << c.what;
        EXPECT_EQ(engine.found.warning.empty(), c.missing.empty() && !c.noTerrain) << c.what;
        if (!engine.found.warning.empty()) {
            const std::string expectedFolder = c.dataFolder.empty() ? std::filesystem::current_path().string() + "/"
                                               : c.viaOption        ? data + "/"
                                                                    : c.dataFolder + "/";
            EXPECT_EQ(engine.found.folder, expectedFolder) << c.what;
            EXPECT_NE(engine.found.warning.find(expectedFolder), std::string::npos) << c.what;
            std::string shown;
            for (const std::string& line : console.ScrolledOff()) shown += line + "\n";
            for (int y = 1; y <= ScreenConsole::kLines; ++y) shown += console.Line(y) + "\n";
            const char* headline =
                c.noTerrain ? "地形データを一つも読めませんでした" : "データファイルの見つからないメッシュ";
            EXPECT_NE(shown.find(headline), std::string::npos) << c.what << "\n" << shown;
            for (const std::string& name : c.missing)
                EXPECT_NE(shown.find(name), std::string::npos) << c.what << ": " << name << "\n" << shown;
        }
    }
}

// The command-line engine repeats the note on the error output for scripts; when both outputs go
// to one file, as on a terminal, the note stands there once.
TEST(MissingDataFiles, TheNoteStandsOnceWhereBothOutputsMeet) {
    const fixtures::TempFolder folder;
    const std::string outputFile = folder.Path() + "/output.txt";
    ASSERT_EQ(fixtures::RunProgramInFolder(folder.Path(), KESTAL_ENGINE_EXE, {"AUTO", "/X16", "/Y8"}, outputFile), 0);
    std::ifstream in(outputFile);
    const std::string output{std::istreambuf_iterator<char>(in), {}};
    const std::string note = "地形データを一つも読めませんでした";
    const std::size_t first = output.find(note);
    ASSERT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find(note, first + note.size()), std::string::npos) << output;
}

} // namespace
} // namespace kestal
