#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/drawing.h"
#include "engine/run_engine.h"
#include "platform/screen_console.h"
#include "tests/drawing_buffers.h"
#include "tests/fixtures/format_writers.h"
#include "tests/fixtures/temp_folder.h"
#include "tests/render_scene.h"

namespace kestal {
namespace {

// Gives an empty vector when the file cannot be opened, which the tests read as no picture.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

int HeaderField(const std::vector<std::uint8_t>& file, std::size_t at) { return file.at(at) | file.at(at + 1) << 8; }

// Runs whole drawings in an empty folder; the console is read afterwards.
class EngineRun : public ::testing::Test {
protected:
    void SetUp() override {
        inFolder_.emplace(folder_);
        // A fatal failure in SetUp keeps googletest from running the test body, which would
        // otherwise draw into whatever folder the process was in.
        ASSERT_TRUE(inFolder_->Entered());
        engine_.console = &console_;
    }
    void TearDown() override { inFolder_.reset(); }

    // Replaces all options, so none carries over from the last call, but keeps the rest of the
    // Engine as that run left it. The default budget of 2^40 bytes is far above what these
    // pictures need, which keeps the memory rule out of the other tests.
    void Run(const std::vector<std::string>& slots, long long memoryBudget = 1LL << 40) {
        engine_.params = EngineParams{};
        for (std::size_t i = 0; i < slots.size(); ++i) engine_.params.slot[i + 1] = slots[i];
        engine_.memoryBudget = memoryBudget;
        RunEngine(engine_);
    }

    // Every console line of the run, the scrolled-off ones first.
    std::vector<std::string> Transcript() const {
        std::vector<std::string> lines = console_.ScrolledOff();
        for (int y = 1; y <= ScreenConsole::kLines; ++y) lines.push_back(console_.Line(y));
        return lines;
    }
    // Searches line by line, so a text broken over two console lines is not found.
    bool Shows(const std::string& text) const {
        for (const std::string& line : Transcript())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::string Path(const std::string& name) const { return folder_.Path() + "/" + name; }

    fixtures::TempFolder folder_;
    std::optional<fixtures::InFolder> inFolder_;
    ScreenConsole console_;
    Engine engine_;

private:
};

TEST_F(EngineRun, ADefaultRunWritesTheBannerAndA640By160Picture) {
    Run({"AUTO"});
    const std::vector<std::string> lines = Transcript();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Ryx Engine Version  1.71 (Build 401)") << "two blanks before 1.71";
    EXPECT_EQ(lines[1], "  Released on 12 Oct., 1997");
    EXPECT_EQ(lines[2], "");
    const std::vector<std::uint8_t> file = ReadFile(Path("AUTO.BMP"));
    EXPECT_EQ(file.size(), 307254u);
    EXPECT_EQ(HeaderField(file, 18), 640);
    EXPECT_EQ(HeaderField(file, 22), 160);
    EXPECT_EQ(HeaderField(file, 28), 24);
    EXPECT_TRUE(engine_.outcome.written);
    EXPECT_EQ(engine_.runGoesOn, 1);
    EXPECT_EQ(engine_.view, nullptr) << "the buffers are released after the write";
    EXPECT_TRUE(engine_.picture.blue[0].empty());
    EXPECT_FALSE(console_.IsOpen()) << "the console is closed at the end";
}

TEST_F(EngineRun, TheSettingsOfTheLastDrawingDoNotLeakIntoTheNext) {
    // Each option moves one setting off its default; had /X100, /Y20 or /V2 stayed, the second
    // file would show a width of 100, a height of 20 or 8 bits.
    Run({"SMALL", "/X100", "/Y20", "/V2", "/Q3"});
    Run({"PLAIN"});
    const std::vector<std::uint8_t> file = ReadFile(Path("PLAIN.BMP"));
    EXPECT_EQ(HeaderField(file, 18), 640);
    EXPECT_EQ(HeaderField(file, 22), 160);
    EXPECT_EQ(HeaderField(file, 28), 24);
    EXPECT_EQ(engine_.settings.turbidity, 1.0);
}

struct MemoryCase {
    long long budget;
    const char* heightOption;
    bool warned;
    int rows; // 0: no picture
    const char* what;
};

// At this width a row costs 4032 bytes and three rows are held in reserve. When the wanted rows
// plus 3 do not fit, the height becomes the nearest whole number of rows in the budget, minus 3:
// 1000000 / 4032 is 248.02, so 245. One byte short of 163 rows still rounds to 163, so the warning
// appears although the height stays 160.
TEST_F(EngineRun, TheMemoryRuleFitsThePictureIntoTheBudget) {
    const MemoryCase cases[] = {
        {1000000, "/Y650", true, 245, "nearest(1000000 / 4032) - 3 rows"},
        {163 * 4032, "/Y160", false, 160, "exactly enough for 160 rows and 3 in reserve"},
        {163 * 4032 - 1, "/Y160", true, 160, "one byte short: warned, nearest gives 160 again"},
        {4032 * 10, "/Y650", true, 7, "room for ten rows"},
        {4032 * 3, "/Y160", true, 0, "no room for a single row"},
    };
    int n = 0;
    for (const MemoryCase& c : cases) {
        const std::string name = "MEM" + std::to_string(++n);
        // Shows searches the whole transcript, so the warnings of the case before must be gone
        // first.
        console_.Clear();
        Run({name, c.heightOption}, c.budget);
        EXPECT_EQ(Shows("メモリ－が足りません"), c.warned) << c.what;
        EXPECT_EQ(Shows("注意：描画サイズを変更します"), c.warned) << c.what;
        const std::vector<std::uint8_t> file = ReadFile(Path(name + ".BMP"));
        if (c.rows == 0) {
            EXPECT_TRUE(file.empty()) << c.what;
            EXPECT_TRUE(Shows("メモリを増やしてください")) << c.what;
            EXPECT_EQ(engine_.stopRequested, 1) << c.what;
            EXPECT_EQ(engine_.runGoesOn, 0) << c.what;
        } else {
            // A row of 640 dots takes 1920 bytes, already a multiple of four, so no padding is
            // added.
            ASSERT_EQ(file.size(), 54u + 1920u * static_cast<unsigned>(c.rows)) << c.what;
            EXPECT_EQ(HeaderField(file, 22), c.rows) << c.what;
            EXPECT_FALSE(Shows("メモリを増やしてください")) << c.what;
        }
    }
}

// A width or height below 1 dot used to write a file no decoder reads (or start one of gigabytes);
// it is refused before the memory rule. The memory rule itself can still leave no row.
TEST_F(EngineRun, APictureOfNoRowsOrColumnsIsRefusedAndWritesNothing) {
    struct Case {
        std::vector<std::string> slots;
        long long budget;
        const char* line;
        NoPictureReason reason;
    };
    // clang-format off
    const Case cases[] = {
        {{"ZERO", "/Y0"}, 1LL << 40, "描画サイズの指定値が範囲を超えています", NoPictureReason::PictureSize},
        {{"ZERO", "/X0"}, 1LL << 40, "描画サイズの指定値が範囲を超えています", NoPictureReason::PictureSize},
        {{"ZERO", "/X-5"}, 1LL << 40, "描画サイズの指定値が範囲を超えています", NoPictureReason::PictureSize},
        {{"ZERO", "/X-999999999", "/Y-999999999"}, 1LL << 40, "描画サイズの指定値が範囲を超えています",
         NoPictureReason::PictureSize},
        {{"ZERO"}, 4000, "メモリを増やしてください", NoPictureReason::Memory},
    };
    // clang-format on
    for (const Case& c : cases) {
        console_.Clear();
        Run(c.slots, c.budget);
        const std::string what = c.slots.back();
        EXPECT_TRUE(Shows(c.line)) << what;
        EXPECT_FALSE(Shows("メモリ－が足りません") && c.reason == NoPictureReason::PictureSize) << what;
        EXPECT_FALSE(std::ifstream(Path("ZERO.BMP")).good()) << what;
        EXPECT_FALSE(engine_.outcome.written) << what;
        EXPECT_EQ(engine_.outcome.reason, c.reason) << what;
        EXPECT_EQ(engine_.stopRequested, 1) << what;
    }
}

TEST_F(EngineRun, AMissingUsgsFileEndsTheRunBeforeTheMemoryRule) {
    // A budget of 1000 bytes would set off the memory warning if the run got that far, so its
    // absence proves the order.
    Run({"DCW", "/Rnothere.bil"}, 1000);
    EXPECT_TRUE(Shows("the USGS-DCW File does not exist."));
    EXPECT_FALSE(Shows("メモリ－が足りません")) << "the set-up ended after the options";
    EXPECT_FALSE(std::ifstream(Path("DCW.BMP")).good());
    EXPECT_EQ(engine_.runGoesOn, 0);
    EXPECT_TRUE(engine_.picture.blue[0].empty()) << "no picture rows were allocated";
}

// A viewpoint out of the data's range used to be swept all the same before the run gave up: a
// longitude of 138400 degrees set up some ten million columns of a USGS grid (0.5 s, over 5 s under
// the sanitizers) for a picture that is never written. Nothing is swept now.
TEST_F(EngineRun, AViewpointOutOfRangeSweepsNothing) {
    fixtures::WriteDcwFile(Path("JN_DEM.BIL"), 5, [](double, double) { return 500.0; });
    Run({"DCW", "/*USGS", "/RJN_DEM.BIL", "/B35.1000", "/L138400", "/X64", "/Y32", "/P35"});
    EXPECT_TRUE(Shows("経緯度の指定値が範囲を超えています"));
    EXPECT_FALSE(engine_.outcome.written);
    EXPECT_TRUE(engine_.render.passes.empty()) << "no pass was swept";
}

TEST_F(EngineRun, ASceneNameWithAFolderDrawsIntoThatFolder) {
    folder_.SubFolder("sub");
    Run({"sub/view", "/X8", "/Y2"});
    EXPECT_TRUE(engine_.outcome.written);
    EXPECT_EQ(ReadFile(Path("sub/VIEW.BMP")).size(), 54u + 24u * 2);
}

// Picture names and data folders are names only: blanks, quotes, ";", "$()", ".." and bytes that
// are no CP932 text reach the file system as written, and no command ever sees them.
TEST_F(EngineRun, OddCharactersInNamesAreOnlyNames) {
    const std::string odd = "a b;$(touch PWNED)'\"`x`";
    const std::string folder = folder_.SubFolder("d $(touch PWNED);'q'") + "/";
    folder_.SubFolder("up");
    struct Case {
        std::vector<std::string> slots;
        std::string file; // below the test's folder
    };
    const Case cases[] = {
        {{"TUNNEL", "/D" + odd, "/X8", "/Y2"}, odd + ".BMP"},
        {{"TUNNEL", "/Dup/../" + odd, "/X8", "/Y2"}, odd + ".BMP"},
        {{"TUNNEL", "/D\xff\xfe\x80.bmp", "/X8", "/Y2"}, "\xff\xfe\x80.bmp"},
        {{"AUTO", "/R" + folder, "/Dauto", "/X8", "/Y2"}, "auto.BMP"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(Path(c.file));
        Run(c.slots);
        EXPECT_TRUE(engine_.outcome.written) << c.file;
        EXPECT_EQ(ReadFile(Path(c.file)).size(), 54u + 24u * 2) << c.file;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("PWNED")));
    EXPECT_FALSE(std::filesystem::exists(folder + "PWNED"));
}

// Wild numbers reach the set-up, the report and the sweep: a real beyond every integer was
// converted to one (undefined behaviour, caught by the sanitizer builds), offsets reached 2^31.
TEST_F(EngineRun, WildOptionValuesDrawOrStopWithoutOverflow) {
    struct Case {
        std::vector<std::string> slots;
        bool picture;
    };
    const Case cases[] = {
        {{"TUNNEL", "/L99999999999999999999", "/B-99999999999999999999", "/X8", "/Y2"}, true},
        {{"AUTO", "/L99999999999999999999", "/X8", "/Y2"}, false},
        {{"AUTO", "/B-99999999999999999999", "/X8", "/Y2"}, false},
        {{"AUTO", "/B35?s39060", "/X8", "/Y2"}, false},
        {{"AUTO", "/@" + std::string(26, '\x8d') + "10", "/X8", "/Y2"}, true}, // a sea level of some 1e28 m
        {{"AUTO", "/Z0.0000000001", "/X8", "/Y2"}, true},
        {{"SPRING", "/V1", "/PtRING", "/Y1", "/fomA/A3192"}, true}, // a line drawing of an angle near 0
        {{"AUTO", "/%99999999999999999999", "/X8", "/Y2"}, true},
        {{"AUTO", "/C1000000000000000000", "/X8", "/Y2"}, true},
        {{"AUTO", "/P99999999999999", "/X8", "/Y2"}, true},
    };
    for (const Case& c : cases) {
        Run(c.slots);
        EXPECT_EQ(engine_.outcome.written, c.picture) << c.slots[1];
    }
}

TEST_F(EngineRun, WithoutAPictureNameTheNameIsReadFromTheConsole) {
    // The answer has to be queued before the run, which reads it while it is starting.
    console_.QueueLine("ASKED");
    Run({"a.b", "/X8", "/Y2"});
    EXPECT_EQ(ReadFile(Path("ASKED.BMP")).size(), 54u + 24u * 2);
}

TEST_F(EngineRun, EachModeWritesItsFile) {
    struct Case {
        const char* mode;
        int bits;
        std::size_t size;
    };
    const Case cases[] = {{"/V1", 1, 62 + 80 * 160}, {"/V2", 8, 1078 + 640 * 160}, {"/V3", 24, 307254},
                          {"/V4", 24, 307254},       {"/V5", 8, 1078 + 640 * 160}, {"/V6", 8, 1078 + 640 * 160}};
    for (const Case& c : cases) {
        Run({"MODE", c.mode});
        const std::vector<std::uint8_t> file = ReadFile(Path("MODE.BMP"));
        ASSERT_EQ(file.size(), c.size) << c.mode;
        EXPECT_EQ(HeaderField(file, 28), c.bits) << c.mode;
    }
}

// The second engine is filled in before the first one runs and started after it, so its options
// must survive a drawing made by another engine.
TEST_F(EngineRun, TwoEnginesDrawSideBySide) {
    Engine other;
    ScreenConsole otherConsole;
    other.console = &otherConsole;
    other.params.slot[1] = "OTHER";
    other.params.slot[2] = "/X320";
    other.memoryBudget = 1LL << 40;
    Run({"MINE", "/X160"});
    RunEngine(other);
    EXPECT_EQ(HeaderField(ReadFile(Path("MINE.BMP")), 18), 160);
    EXPECT_EQ(HeaderField(ReadFile(Path("OTHER.BMP")), 18), 320);
}

// Runs the command-line engine in the current folder with the words of options as its arguments,
// as a program of its own: whatever one process keeps from drawing to drawing, it starts without.
// Returns its exit status, -1 when it could not be run.
int RunCommandLineEngine(const std::string& options) {
    std::vector<std::string> words{KESTAL_ENGINE_EXE};
    std::istringstream in(options);
    for (std::string word; in >> word;) words.push_back(word);
    // The pointers lead into the strings of words, which must not change from here on. execv needs
    // the null pointer as the end of the list.
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        // Input and output go to /dev/null, so a prompt finds no input and cannot wait for a key;
        // error output stays visible. KESTAL_MEMORY is removed so that the caller's setting does
        // not reach the child. _exit is reached when execv fails, and it skips the exit handlers
        // and buffers copied from the test process.
        const int nowhere = ::open("/dev/null", O_RDWR);
        ::dup2(nowhere, 0);
        ::dup2(nowhere, 1);
        ::unsetenv("KESTAL_MEMORY");
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    // A child ended by a signal has no exit status and counts as -1, so a crash cannot pass for 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whole drawings over hilly 250 m terrain around the engine's default viewpoint, to see that
// nothing of one drawing stays behind for the next, in the same engine or in another one.
class EngineLeak : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new fixtures::TempFolder;
        render_test::WriteSemTerrain(folder_->Path(), 34.0, 36.7, 136.5, 139.6, [](double latitude, double longitude) {
            // The sum lies between 900 - 700 - 300 = -100 and 900 + 700 + 300 = 1900; values at or
            // below zero are handed over as NaN.
            const double hills = 900 + 700 * std::sin(latitude * 41) * std::cos(longitude * 29) +
                                 300 * std::sin(latitude * 173 + longitude * 97);
            return hills > 0 ? hills : std::nan("");
        });
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        inFolder_.emplace(*folder_);
        ASSERT_TRUE(inFolder_->Entered());
    }
    void TearDown() override { inFolder_.reset(); }

    // Runs one drawing of the space-separated options in engine into the picture name.BMP; returns
    // the picture's bytes and leaves the console text in transcript.
    static std::vector<std::uint8_t> Draw(Engine& engine, const std::string& options, const std::string& name,
                                          std::string* transcript = nullptr) {
        ScreenConsole console;
        engine.console = &console;
        engine.params = EngineParams{};
        engine.memoryBudget = 1LL << 40;
        std::istringstream words(options + " /D" + name);
        std::string word;
        // Slots run from 1 to kSlotCount and further words are dropped. The /D name comes last, so
        // too many options would lose it first.
        for (std::size_t i = 1; words >> word && i <= kSlotCount; ++i) engine.params.slot[i] = word;
        // Without this, a drawing that failed would return the picture of an earlier one.
        std::remove((name + ".BMP").c_str());
        RunEngine(engine);
        // The console ends with this function but the engine belongs to the caller, so the pointer
        // is cleared before it can dangle.
        engine.console = nullptr;
        if (transcript != nullptr) {
            transcript->clear();
            for (const std::string& line : console.ScrolledOff()) *transcript += line + "\n";
            for (int y = 1; y <= ScreenConsole::kLines; ++y) *transcript += console.Line(y) + "\n";
        }
        return ReadFile(name + ".BMP");
    }

    static inline fixtures::TempFolder* folder_ = nullptr;
    std::optional<fixtures::InFolder> inFolder_;
};

// Draws the second options three ways: in a process of its own, in a new engine here, and in an
// engine that has just drawn the first options. The picture is compared with the separate process,
// since a new engine here could still share state kept by this process; the console text is
// compared with the new engine, since the child's output is thrown away.
TEST_F(EngineLeak, ADrawingAfterAnotherIsTheDrawingOfAFreshEngine) {
    struct Case {
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"AUTO /P10", "AUTO /P150"},
        {"AUTO /P150", "AUTO /P10"},
        {"AUTO /V1 /X320 /Y100 /O90 /Z20", "AUTO /V3"},
        {"AUTO /V3", "AUTO /V1"},
        {"AUTO /+3812241800 /O67 /T7 /V4", "AUTO /+3806211200 /O180"},
        {"AUTO /Q3 /@800 /$1500 /G5 /K0.2 /C2000", "AUTO /B35.1000 /O45"},
        {"TUNNEL", "AUTO /O270 /Z90"},
        {"AUTO /*GSI /B35.3000 /L137.3000 /O135", "AUTO"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(RunCommandLineEngine(std::string(c.second) + " /DLEAK"), 0) << c.second;
        const std::vector<std::uint8_t> alone = ReadFile("LEAK.BMP");
        // More than the 54 bytes of headers, so the comparison cannot succeed on an empty picture.
        ASSERT_GT(alone.size(), 54u) << c.second;
        Engine fresh;
        std::string freshText;
        Draw(fresh, c.second, "LEAK", &freshText);

        Engine used;
        Draw(used, c.first, "LEAK");
        std::string usedText;
        const std::vector<std::uint8_t> after = Draw(used, c.second, "LEAK", &usedText);
        EXPECT_TRUE(after == alone) << c.second << " after " << c.first << " differs from a fresh engine's drawing";
        EXPECT_EQ(usedText, freshText) << c.second << " after " << c.first;
    }
}

// The Drawing on its own: what it allocates, what the stages add, all freed when it goes; what
// persists between drawings and what the drawing leaves for the programs stay.
TEST(Drawing, FreesTheDrawingsBuffersAndKeepsWhatPersistsAndTheResults) {
    Engine engine;
    engine.settings.seaLevelHeight = 120;
    engine.settings.referenceName = "REF";
    engine.settings.dayNumber = 9000.5;
    engine.missingFiles.entries[0] = "5339.SEM";
    engine.missingFiles.count = 1;
    {
        Drawing drawing(engine);
        drawing.AllocateView();
        drawing.AllocateRows();
        drawing.AllocatePicture(10, true);
        engine.terrain.nearColours.assign(14403, 1);
        engine.terrain.meshIndex.assign(kLatCodes, std::vector<std::uint16_t>(kLonCodes * 64, 0));
        engine.natural.active = true;
        engine.natural.heights.assign(16, 100.0f);
        engine.outcome.written = true;
        engine.found.noTerrain = true;
        engine.render.passes.push_back(PassFrame{});
        engine.peaksFound.sights.push_back(PeakSight{});
        engine.sight = std::make_shared<DrawingSight>();
        EXPECT_EQ(test_support::Joined(test_support::DrawingBuffersLeft(engine)),
                  "the view, the height rows, the colour rows, the Kashmir index, the corner samples, the picture "
                  "planes, the depth plane, the natural scene");
        EXPECT_EQ(engine.picture.green[9].size(), static_cast<std::size_t>(kPlaneRowBytes));
        EXPECT_TRUE(engine.picture.green[10].empty()) << "no rows above the picture's height";
    }
    EXPECT_EQ(test_support::Joined(test_support::DrawingBuffersLeft(engine)), "");
    EXPECT_EQ(engine.settings.seaLevelHeight, 120);
    EXPECT_EQ(engine.settings.referenceName, "REF");
    EXPECT_EQ(engine.settings.dayNumber, 9000.5);
    EXPECT_EQ(engine.missingFiles.count, 1);
    EXPECT_TRUE(engine.outcome.written);
    EXPECT_TRUE(engine.found.noTerrain);
    EXPECT_EQ(engine.render.passes.size(), 1u);
    EXPECT_EQ(engine.peaksFound.sights.size(), 1u);
    EXPECT_NE(engine.sight, nullptr);
}

// A console that asks for a stop at its first key check, as the stop command does while a drawing runs.
class StoppingConsole : public ScreenConsole {
public:
    explicit StoppingConsole(StopRequest& stopRequested) : stopRequested_(stopRequested) {}
    bool KeyPressed() override {
        stopRequested_ = 1;
        return ScreenConsole::KeyPressed();
    }

private:
    StopRequest& stopRequested_;
};

// However a drawing ends, none of its buffers outlives it; what the programs read afterwards stays.
TEST_F(EngineLeak, NoBufferOfADrawingOutlivesItHoweverItEnds) {
    struct Case {
        const char* options;
        long long budget;
        bool stop;
        NoPictureReason reason;
        bool written;
        const char* what;
    };
    constexpr long long kAmple = 1LL << 40;
    // clang-format off
    const Case cases[] = {
        {"AUTO /P20 /X64 /Y32", kAmple, false, NoPictureReason::None, true, "the picture written"},
        {"NATURAL /P20 /X64 /Y32 /+3812240800", kAmple, false, NoPictureReason::None, true, "the natural scene written"},
        {"AUTO /P20 /X64 /Y32", kAmple, true, NoPictureReason::Stopped, false, "stopped"},
        {"AUTO /*USGS /Rnothere.bil", kAmple, false, NoPictureReason::MissingUsgsFile, false, "a missing USGS file"},
        {"AUTO /X0", kAmple, false, NoPictureReason::PictureSize, false, "a picture of no columns"},
        {"AUTO", 4000, false, NoPictureReason::Memory, false, "no memory for a single row"},
        {"AUTO /*GSI /B10.0000", kAmple, false, NoPictureReason::OutOfRange, false, "a viewpoint out of range"},
    };
    // clang-format on
    for (const Case& c : cases) {
        Engine engine;
        StoppingConsole stopping(engine.stopRequested);
        ScreenConsole console;
        engine.console = c.stop ? &stopping : &console;
        engine.memoryBudget = c.budget;
        engine.keepSight = true;
        std::istringstream words(std::string(c.options) + " /DENDS");
        std::string word;
        for (std::size_t i = 1; words >> word; ++i) engine.params.slot[i] = word;
        std::remove("ENDS.BMP");
        RunEngine(engine);
        EXPECT_EQ(engine.outcome.reason, c.reason) << c.what;
        EXPECT_EQ(engine.outcome.written, c.written) << c.what;
        EXPECT_EQ(test_support::Joined(test_support::DrawingBuffersLeft(engine)), "") << c.what;
        // The sight of a written picture is the drawing's output, not one of its buffers.
        EXPECT_EQ(engine.sight != nullptr, c.written) << c.what;
        if (engine.sight) {
            EXPECT_EQ(engine.sight->depth[0].size(), static_cast<std::size_t>(kPlaneRowBytes)) << c.what;
        }
    }
}

// A console whose key check draws a whole picture in another engine the first time it is asked,
// as a desktop program that starts a second drawing from an event it delivers might.
class DrawingConsole : public ScreenConsole {
public:
    explicit DrawingConsole(std::function<void()> draw) : draw_(std::move(draw)) {}
    bool KeyPressed() override {
        // The exchange empties draw_ before the drawing starts, so a key check made during it or
        // afterwards finds nothing to call. The engine that asked then gets the ordinary answer.
        if (draw_) std::exchange(draw_, nullptr)();
        return ScreenConsole::KeyPressed();
    }

private:
    std::function<void()> draw_;
};

TEST_F(EngineLeak, AnEngineStartedFromAnothersConsoleDrawsAsItDoesAlone) {
    struct Case {
        const char* outer;
        const char* inner;
    };
    const Case cases[] = {
        {"AUTO /P150", "AUTO /P10 /V1 /O90"},
        {"AUTO /P10 /+3812241800 /O67", "AUTO /P150 /V4"},
    };
    for (const Case& c : cases) {
        Engine inner;
        std::string innerText;
        std::vector<std::uint8_t> innerNested;
        DrawingConsole console([&] { innerNested = Draw(inner, c.inner, "INNER", &innerText); });
        Engine outer;
        outer.console = &console;
        outer.memoryBudget = 1LL << 40;
        std::istringstream words(std::string(c.outer) + " /DOUTER");
        std::string word;
        for (std::size_t i = 1; words >> word; ++i) outer.params.slot[i] = word;
        std::remove("OUTER.BMP");
        RunEngine(outer);
        const std::vector<std::uint8_t> outerNested = ReadFile("OUTER.BMP");
        ASSERT_FALSE(innerNested.empty()) << c.inner << " was not drawn from the console";

        ASSERT_EQ(RunCommandLineEngine(std::string(c.inner) + " /DINNER"), 0) << c.inner;
        EXPECT_TRUE(ReadFile("INNER.BMP") == innerNested) << c.inner << " inside " << c.outer;
        ASSERT_EQ(RunCommandLineEngine(std::string(c.outer) + " /DOUTER"), 0) << c.outer;
        EXPECT_TRUE(ReadFile("OUTER.BMP") == outerNested) << c.outer << " around " << c.inner;
        Engine alone;
        std::string aloneText;
        Draw(alone, c.inner, "INNER", &aloneText);
        EXPECT_EQ(aloneText, innerText) << c.inner << " inside " << c.outer;
    }
}

} // namespace
} // namespace kestal
