// The picture file is written whole or not at all: a full disk, a signal while writing and two
// engines writing one name never leave a partial file or destroy the earlier picture.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/run_engine.h"
#include "picture/picture_writer.h"
#include "platform/files.h"
#include "platform/screen_console.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/temp_folder.h"

namespace kestal {
namespace {

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in the folder, sorted.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A drawing without terrain (the sky alone) into name, in the current folder; 0 when written.
int DrawSky(const std::string& name, int width) {
    ScreenConsole console;
    Engine engine;
    engine.console = &console;
    engine.memoryBudget = 1LL << 40;
    const std::vector<std::string> slots = {"TUNNEL", "/D" + name, "/X" + std::to_string(width), "/Y100"};
    for (std::size_t i = 0; i < slots.size(); ++i) engine.params.slot[i + 1] = slots[i];
    RunEngine(engine);
    return engine.outcome.written ? 0 : 1;
}

constexpr const char* kEarlier = "the earlier picture";

TEST(PictureOnAFullDisk, KeepsTheEarlierPictureAndLeavesNoPartialFile) {
    fixtures::TempFolder folder;
    fixtures::InFolder inFolder(folder);
    ASSERT_TRUE(inFolder.Entered());
    std::ofstream(folder.Path() + "/VIEW.BMP") << kEarlier;
    // A file may grow to 100000 bytes only: the 640 x 100 picture of 192054 bytes does not fit.
    const fixtures::ChildEnd end = fixtures::RunInChild([] { return DrawSky("VIEW", 640); }, {.fileSizeLimit = 100000});
    ASSERT_TRUE(end.exited) << "signal " << end.signal;
    EXPECT_EQ(end.status, 1) << "the failed write is reported";
    EXPECT_EQ(ReadWhole(folder.Path() + "/VIEW.BMP"), kEarlier);
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"VIEW.BMP"}) << "no partial file is left";
}

TEST(PictureOnAFullDisk, ThatIsNewLeavesNoFileAtAll) {
    fixtures::TempFolder folder;
    fixtures::InFolder inFolder(folder);
    const fixtures::ChildEnd end = fixtures::RunInChild([] { return DrawSky("VIEW", 640); }, {.fileSizeLimit = 100000});
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.status, 1);
    EXPECT_TRUE(Entries(folder.Path()).empty());
}

// SIGINT or SIGTERM while the picture is being written: the program ends as the signal says, the
// temporary file goes with it and the earlier picture stays.
TEST(PictureWhenInterrupted, LeavesNoStubAndKeepsTheEarlierPicture) {
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        fixtures::TempFolder folder;
        const std::string picture = folder.Path() + "/VIEW.BMP";
        std::ofstream(picture) << kEarlier;
        const fixtures::ChildEnd end = fixtures::RunInChild([&] {
            RemoveTemporaryFilesOnSignals();
            BlockFile file;
            if (CreateBlockFile(file, picture) != 0) return 2;
            for (int i = 0; i < 10000; ++i) PutByte(file, static_cast<std::uint8_t>(i));
            std::raise(signalNumber);
            return 3; // not reached
        });
        EXPECT_EQ(end.signal, signalNumber) << "the program ends by the signal";
        EXPECT_EQ(ReadWhole(picture), kEarlier) << "signal " << signalNumber;
        EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"VIEW.BMP"}) << "signal " << signalNumber;
    }
}

// Two engines writing one name at once used to interleave their bytes into a file that was neither
// picture; now each writes a file of its own and the last rename leaves one whole picture.
TEST(PictureWrittenByTwoEnginesAtOnce, IsOneOfTheTwoPicturesWhole) {
    fixtures::TempFolder folder;
    fixtures::InFolder inFolder(folder);
    ASSERT_EQ(DrawSky("NARROW", 320), 0);
    ASSERT_EQ(DrawSky("WIDE", 640), 0);
    const std::string narrow = ReadWhole(folder.Path() + "/NARROW.BMP"), wide = ReadWhole(folder.Path() + "/WIDE.BMP");
    ASSERT_NE(narrow.size(), wide.size());
    for (int round = 0; round < 5; ++round) {
        const pid_t first = ::fork();
        if (first == 0) ::_exit(DrawSky("SAME", 320));
        const fixtures::ChildEnd second = fixtures::RunInChild([] { return DrawSky("SAME", 640); });
        int status = 0;
        ::waitpid(first, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        EXPECT_TRUE(second.exited && second.status == 0) << "round " << round;
        const std::string same = ReadWhole(folder.Path() + "/SAME.BMP");
        EXPECT_TRUE(same == narrow || same == wide) << "round " << round << ": " << same.size() << " bytes";
    }
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"NARROW.BMP", "SAME.BMP", "WIDE.BMP"}));
}

TEST(PictureNamedLikeAFolder, IsReportedAndLeavesTheFolderAlone) {
    fixtures::TempFolder folder;
    fixtures::InFolder inFolder(folder);
    folder.SubFolder("VIEW.BMP");
    EXPECT_EQ(DrawSky("VIEW.BMP", 64), 1);
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() + "/VIEW.BMP"));
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"VIEW.BMP"});
}

} // namespace
} // namespace kestal
