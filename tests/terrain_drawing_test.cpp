// Whole drawings by the command-line engine over small data files of every source: the eye is
// placed on the fixture's ground, and viewpoints outside the data write no picture.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/fixtures/format_writers.h"
#include "tests/fixtures/temp_folder.h"

namespace kestal {
namespace {

using fixtures::MeshForm;

// Runs the real engine program through the shell on small generated data files and judges it from
// outside: by its exit code, its printed text and whether OUT.BMP appears. Each case writes its
// data into a fresh temporary folder, RunEngineIn starts the engine there and collects the output,
// and Count looks for the expected line. The ground is the same height all over, so the eye height
// expected from a source is known beforehand. A status of -1 means that no exit code was obtained.
struct EngineRun {
    std::string output;
    int status = -1;
};

// Runs the engine in folder with the given arguments (each already quoted for the shell).
EngineRun RunEngineIn(const std::string& folder, const std::string& arguments) {
    // Error output joins the normal output so that one string holds all messages, and the empty
    // input keeps the engine from waiting for a key. The folder's path must not contain a single
    // quote, which would end the quoting.
    const std::string command = "cd '" + folder + "' && '" + KESTAL_ENGINE_EXE + "' " + arguments + " 2>&1 </dev/null";
    EngineRun run;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    // Reads to the end before pclose, so the engine cannot stall on a full pipe.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // pclose gives a wait status, not an exit code. An engine killed by a signal may also arrive
    // as the shell's own code, such as 139 for signal 11; neither form equals the 0 or 1 the tests
    // expect.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Counts matches that do not overlap: "aa" is found once in "aaa". The part must not be empty, or
// the search would never move on.
int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// The height is padded to seven places, so 702 prints as two spaces and 702.0. The USGS case
// stands on 2297 feet, or 700.1256 m, and prints 702.1.
std::string EyeLine(double eye) {
    char line[160];
    std::snprintf(line, sizeof line, "視点の位置.高さ :    2.0 m    （標高表示）    :%7.1f m above sea level", eye);
    return line;
}

double Flat(double, double) { return 700.0; }

// A small, short view: the engine's own speed is not the point here.
const std::string kSmallView = "/X64 /Y16 /P20 /C2";

TEST(Drawing, TheEyeStandsTwoMetresAboveTheFixture) {
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> write;
        std::string arguments;
        double ground;
    };
    // clang-format off
    const Case cases[] = {
        {"250 m full files", [](const std::string& f) { fixtures::WriteSemFile(f, 53, 38, MeshForm::Full, Flat); },
         "OUT '/*GSI' /B35.4017 /L138.4336", 700.0},
        {"250 m compact files", [](const std::string& f) { fixtures::WriteSemFile(f, 51, 39, MeshForm::Compact, Flat); },
         "OUT /B34.2000 /L139.3000", 700.0},
        // On the mesh's side of the edge row's nodes: the ground's four nodes are all in the file.
        {"1 km fallback at a mesh's northern edge row",
         [](const std::string& f) { fixtures::WriteTemFile(f, 53, 38, MeshForm::Full, false, Flat); },
         "OUT '/*GSI' /B35.5955 /L138.4336", 700.0},
        {"50 m files in a folder per mesh",
         [](const std::string& f) {
             std::filesystem::create_directories(f + "/data/5338");
             std::filesystem::create_directories(f + "/data/5337");
             fixtures::WriteMemFile(f + "/data/5338", 53, 38, 4, 5, Flat);
         },
         "OUT '/*MEM' '/Rdata\\5337\\x' /B35.4017 /L138.4336", 700.0},
        {"Kashmir files",
         [](const std::string& f) { fixtures::WriteKashmirFiles(f, "SEM.MSH", {"533845", "533844"}, Flat); },
         "OUT '/*SEM' /B35.4017 /L138.4336", 700.0},
        {"a USGS file in feet", [](const std::string& f) { fixtures::WriteDcwFile(f + "/HAITI.BIL", 4, Flat); },
         "OUT '/*USGS' /RHAITI.BIL /B18.3000 /L-72.1500", 2297 * 0.3048},
    };
    // clang-format on
    for (const Case& c : cases) {
        fixtures::TempFolder folder;
        c.write(folder.Path());
        const EngineRun run = RunEngineIn(folder.Path(), c.arguments + " " + kSmallView);
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.output;
        EXPECT_EQ(Count(run.output, EyeLine(c.ground + 2)), 1) << c.what << "\n" << run.output;
        EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/OUT.BMP")) << c.what;
    }
}

// An eye on a whole or half minute of longitude stands on a column of the 30" grid: the near ground
// used to lose the eye's place among its pieces and read past their end (seen by the address
// sanitizer). Each such view is drawn.
TEST(Drawing, AnEyeOnAColumnOfTheThirtySecondGridIsDrawn) {
    fixtures::TempFolder folder;
    fixtures::WriteDcwFile(folder.Path() + "/HAITI.BIL", 4, [](double latitude, double longitude) {
        return 300 + 200 * std::sin(latitude * 40) * std::cos(longitude * 30);
    });
    for (const char* longitude : {"/L-72.1500", "/L-72.1530", "/L-72.1600", "/L-72.4100", "/L-73.0030", "/L-71.5900"}) {
        const EngineRun run = RunEngineIn(
            folder.Path(), std::string("OUT '/*USGS' /RHAITI.BIL /B18.3000 /C20 /X64 /Y32 /P30 ") + longitude);
        EXPECT_EQ(run.status, 0) << longitude << "\n" << run.output;
        EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/OUT.BMP")) << longitude;
        std::filesystem::remove(folder.Path() + "/OUT.BMP");
    }
}

// A FIFO in a mesh file's place, or a mesh file shorter than the records it holds, used to be drawn
// as sea in silence: the drawing's report names it, and says why.
TEST(Drawing, AMeshFileThatCannotBeUsedIsNamed) {
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> write;
        std::string arguments;
        const char* label;
        const char* named;
    };
    auto truncate = [](const std::string& path, std::uintmax_t size) { std::filesystem::resize_file(path, size); };
    const Case cases[] = {
        {"a FIFO as the 250 m file", [](const std::string& f) { ::mkfifo((f + "/5338.SEM").c_str(), 0600); },
         "OUT '/*GSI' /B35.4017 /L138.4336", "使えないファイル：", "5338.SEM（通常のファイルではありません）"},
        {"a 250 m file cut short",
         [&](const std::string& f) { truncate(fixtures::WriteSemFile(f, 53, 38, MeshForm::Full, Flat), 300000); },
         "OUT '/*GSI' /B35.4017 /L138.4336", "壊れたファイル：", "5338.SEM（300000 バイト"},
        {"a compact 250 m file cut short",
         [&](const std::string& f) { truncate(fixtures::WriteSemFile(f, 51, 39, MeshForm::Compact, Flat), 5000); },
         "OUT /B34.2000 /L139.3000", "壊れたファイル：", "5139.SEM（5000 バイト"},
        {"a 50 m file cut short",
         [&](const std::string& f) {
             std::filesystem::create_directories(f + "/data/5338");
             truncate(fixtures::WriteMemFile(f + "/data/5338", 53, 38, 4, 5, Flat), 2000);
         },
         "OUT '/*MEM' '/Rdata\\5338\\x' /B35.4017 /L138.4336", "壊れたファイル：", "533845.MEM（2000 バイト"},
    };
    for (const Case& c : cases) {
        fixtures::TempFolder folder;
        c.write(folder.Path());
        const EngineRun run = RunEngineIn(folder.Path(), c.arguments + " " + kSmallView);
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.output;
        const std::size_t at = run.output.find(c.label);
        ASSERT_NE(at, std::string::npos) << c.what << "\n" << run.output;
        const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
        EXPECT_NE(line.find(c.named), std::string::npos) << c.what << ": " << line;
    }
}

// An eye typed below the ground draws a picture of one colour: it is still drawn, and both the
// console and standard error say where the eye and the ground are.
TEST(Drawing, AnEyeBelowTheGroundIsStillDrawnAndSaidSo) {
    fixtures::TempFolder folder;
    fixtures::WriteSemFile(folder.Path(), 53, 38, MeshForm::Full, Flat);
    const EngineRun run = RunEngineIn(folder.Path(), "OUT '/*GSI' /B35.4017 /L138.4336 /X64 /Y16 /P20 /A650");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/OUT.BMP"));
    EXPECT_EQ(Count(run.output, "視点が地面より 50.0 m 下にあります（視点の標高 650.0 m、地面 700.0 m）"), 1)
        << run.output;
    EXPECT_EQ(Count(run.output, "kestal-engine: the eye (650.0 m above sea level) is 50.0 m below the ground at the "
                                "viewpoint (700.0 m above sea level)"),
              1)
        << run.output;
}

TEST(Drawing, AViewpointOutsideTheDataWritesNoPicture) {
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> write;
        std::string arguments;
        const char* message;
        int messages;
    };
    // Positions are written as degrees, then minutes and seconds after the point: /B19.5400 is 19
    // degrees 54 minutes, or 19.9 degrees.
    const char* outOfRange = "経緯度の指定値が範囲を超えています";
    const Case cases[] = {
        {"19.9° N with GSI data", [](const std::string& f) { fixtures::WriteSemFile(f, 53, 38, MeshForm::Full, Flat); },
         "OUT '/*GSI' /B19.5400 /L138.4336", outOfRange, 1},
        {"outside the USGS file: the check runs twice",
         [](const std::string& f) { fixtures::WriteDcwFile(f + "/HAITI.BIL", 4, Flat); },
         "OUT '/*USGS' /RHAITI.BIL /B16.5000 /L-72.1500", outOfRange, 2},
        {"a named USGS file that does not exist", [](const std::string&) {}, "OUT '/*USGS' /RNONE.BIL",
         "the USGS-DCW File does not exist.", 1},
    };
    for (const Case& c : cases) {
        fixtures::TempFolder folder;
        c.write(folder.Path());
        const EngineRun run = RunEngineIn(folder.Path(), c.arguments + " " + kSmallView);
        // Asks for exactly 1, so a crash does not pass as a refusal.
        EXPECT_EQ(run.status, 1) << c.what << "\n" << run.output;
        EXPECT_EQ(Count(run.output, c.message), c.messages) << c.what << "\n" << run.output;
        EXPECT_EQ(Count(run.output, "視点の位置.高さ"), 0) << c.what << ": no report";
        EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/OUT.BMP")) << c.what;
    }
}

} // namespace
} // namespace kestal
