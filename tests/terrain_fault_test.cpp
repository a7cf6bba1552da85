// Damaged and odd data folders: what must not hang, overflow or read the wrong thing.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/data_source.h"
#include "engine/run_engine.h"
#include "platform/files.h"
#include "platform/screen_console.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/temp_folder.h"

namespace kestal {
namespace {

// A drawing of 16 x 8 dots in folder with the given slots after the scene name.
int DrawIn(const std::string& folder, const std::vector<std::string>& slots) {
    // InFolder is made first, so the engine's relative file names resolve inside the folder. The 3
    // returned on failure is not an engine result: it keeps a run that never started from passing
    // the caller's check for status 0.
    fixtures::InFolder inFolder(folder);
    if (!inFolder.Entered()) return 3;
    ScreenConsole console;
    Engine engine;
    engine.console = &console;
    engine.memoryBudget = 1LL << 40;
    // Slot 0 is left alone, so {"AUTO", "/X16", "/Y8"} fills slots 1 to 3.
    for (std::size_t i = 0; i < slots.size(); ++i) engine.params.slot[i + 1] = slots[i];
    // The engine's own result is dropped: 0 says only that the run came back.
    RunEngine(engine);
    return 0;
}

struct FifoCase {
    std::vector<std::string> fifos; // names made as FIFOs in the data folder
    std::vector<std::string> slots;
    const char* what;
};

// The default viewpoint (35 N, 138 E) lies in first-level mesh 5238.
std::vector<std::string> AllLandsatNames() {
    std::vector<std::string> names;
    // Eight rows by eight columns give 64 names, 523800.BMP to 523877.BMP, so whichever
    // second-level mesh is looked up is a FIFO.
    for (char R = '0'; R <= '7'; ++R)
        for (char C = '0'; C <= '7'; ++C) names.push_back(std::string("5238") + R + C + ".BMP");
    return names;
}

// Opening a FIFO for reading normally waits for a writer, and here none ever comes. Each case
// therefore runs in a child with a 30 second watchdog, and a hang fails one case instead of
// stopping the whole test program.
TEST(DataFileThatIsAFifo, NeverBlocksTheEngine) {
    const FifoCase cases[] = {
        {{"5238.SEM"}, {"AUTO", "/X16", "/Y8"}, "a 250 m mesh file"},
        {{"5238.TEM", "5238AV.TEM"}, {"AUTO", "/X16", "/Y8"}, "the 1 km mesh files"},
        {{"SEM.IDX"}, {"AUTO", "/X16", "/Y8"}, "the Kashmir index"},
        {{"SEM.MSH"}, {"SEM", "/X16", "/Y8"}, "the Kashmir data file"},
        {AllLandsatNames(), {"LANDSAT", "/X16", "/Y8"}, "the LANDSAT pictures"},
        {{"JN_DEM.BIL"}, {"DCW", "/RJN_DEM.BIL", "/X16", "/Y8"}, "a named USGS file"},
        {{"ALPS.BIL"}, {"AUTO", "/X16", "/Y8"}, "a USGS file found by the automatic search"},
    };
    for (const FifoCase& c : cases) {
        fixtures::TempFolder folder;
        // The data file is looked up through its index, so this case also needs a readable SEM.IDX
        // listing 523800. The case is picked by its label: changing that text in the table alone
        // would drop the index.
        if (std::string(c.what) == "the Kashmir data file") std::ofstream(folder.Path() + "/SEM.IDX") << "523800\r\n";
        for (const std::string& name : c.fifos) ASSERT_EQ(::mkfifo((folder.Path() + "/" + name).c_str(), 0600), 0);
        const fixtures::ChildEnd end =
            fixtures::RunInChild([&] { return DrawIn(folder.Path(), c.slots); }, {.watchdogSeconds = 30});
        EXPECT_FALSE(end.blocked()) << c.what << ": the engine waited on the FIFO";
        EXPECT_TRUE(end.exited && end.status == 0) << c.what << ": signal " << end.signal;
    }
}

TEST(DataFileThatIsAFifo, OpensAsAccessDeniedAtOnce) {
    fixtures::TempFolder folder;
    const std::string path = folder.Path() + "/5339.SEM";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const fixtures::ChildEnd end = fixtures::RunInChild(
        [&] {
            std::FILE* file = nullptr;
            // The open's result becomes the child's exit status, which is how the parent can
            // compare it with kAccessDenied.
            return OpenReadOnly(path, file);
        },
        {.watchdogSeconds = 30});
    ASSERT_TRUE(end.exited) << "the open waited for a writer";
    EXPECT_EQ(end.status, kAccessDenied);
}

} // namespace
} // namespace kestal
