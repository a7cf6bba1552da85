// Signals that reach the command-line engine while it renames the finished picture or peak table
// to its final name: whatever the moment, the folder holds only whole files under their final
// names (the earlier ones, or the new ones) and no temporary file.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fixtures/temp_folder.h"

namespace kestal {
namespace {

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

struct ProbeEnd {
    int status = -1; // exit status when it exited
    int signal = 0;  // the signal that ended it otherwise
    std::string output;
};

// Runs the engine's signal probe in folder, its standard output and error into a file there; a
// signal is raised at the moment named (or none when signalNumber is 0).
ProbeEnd RunProbe(const std::string& folder, int signalNumber, const char* renamed, const char* moment) {
    const std::string outputFile = folder + "/output.txt";
    std::vector<std::string> words = {
        KESTAL_SIGNAL_PROBE_EXE, "--peaks", "PEAKS.ymd", "TUNNEL", "/DVIEW", "/X64", "/Y32"};
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::close(out);
        if (signalNumber != 0) {
            ::setenv("KESTAL_PROBE_SIGNAL", std::to_string(signalNumber).c_str(), 1);
            ::setenv("KESTAL_PROBE_RENAMED", renamed, 1);
            ::setenv("KESTAL_PROBE_MOMENT", moment, 1);
        }
        ::alarm(60);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ProbeEnd end;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return end;
    if (WIFEXITED(status)) end.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    end.output = ReadWhole(outputFile);
    std::filesystem::remove(outputFile);
    return end;
}

constexpr const char* kEarlierPicture = "the earlier picture";
constexpr const char* kEarlierTable = "the earlier table";

TEST(EngineSignals, AtTheRenameOfThePictureOrTheTableLeaveOnlyWholeFilesAndNoTemporary) {
    fixtures::TempFolder reference;
    ASSERT_FALSE(reference.Path().empty());
    std::ofstream(reference.Path() + "/PEAKS.ymd", std::ios::binary)
        << "; a peak in front of the view\r\nPEAK 35.3000 138.3000 1000 \r\n";
    const ProbeEnd plain = RunProbe(reference.Path(), 0, "", "");
    ASSERT_EQ(plain.status, 0) << plain.output;
    const std::string picture = ReadWhole(reference.Path() + "/VIEW.BMP"),
                      table = ReadWhole(reference.Path() + "/VIEW.csv");
    ASSERT_EQ(picture.size(), 54u + 64 * 3 * 32);
    ASSERT_FALSE(table.empty());

    struct Signal {
        int number;
        const char* name;
        bool ends;
    };
    // clang-format off
    const Signal signals[] = {
        {SIGHUP, "SIGHUP", true},   {SIGPIPE, "SIGPIPE", false}, {SIGXFSZ, "SIGXFSZ", false},
        {SIGINT, "SIGINT", true},   {SIGTERM, "SIGTERM", true},
    };
    // clang-format on
    // The picture is renamed before the table: (which rename, moment, whether the new picture and
    // the new table have their names when an ending signal strikes).
    struct Moment {
        const char* renamed;
        const char* moment;
        bool newPicture, newTable;
    };
    const Moment moments[] = {
        {".BMP", "before", false, false},
        {".BMP", "after", true, false},
        {".csv", "before", true, false},
        {".csv", "after", true, true},
    };
    for (const Signal& signal : signals) {
        for (const Moment& moment : moments) {
            SCOPED_TRACE(std::string(signal.name) + " " + moment.moment + " the rename to " + moment.renamed);
            fixtures::TempFolder folder;
            std::filesystem::copy_file(reference.Path() + "/PEAKS.ymd", folder.Path() + "/PEAKS.ymd");
            std::ofstream(folder.Path() + "/VIEW.BMP") << kEarlierPicture;
            std::ofstream(folder.Path() + "/VIEW.csv") << kEarlierTable;
            const ProbeEnd end = RunProbe(folder.Path(), signal.number, moment.renamed, moment.moment);
            EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"PEAKS.ymd", "VIEW.BMP", "VIEW.csv"}))
                << "no temporary file is left";
            const bool newPicture = !signal.ends || moment.newPicture, newTable = !signal.ends || moment.newTable;
            EXPECT_EQ(ReadWhole(folder.Path() + "/VIEW.BMP") == picture, newPicture);
            EXPECT_EQ(ReadWhole(folder.Path() + "/VIEW.BMP") == kEarlierPicture, !newPicture);
            EXPECT_EQ(ReadWhole(folder.Path() + "/VIEW.csv") == table, newTable);
            EXPECT_EQ(ReadWhole(folder.Path() + "/VIEW.csv") == kEarlierTable, !newTable);
            if (signal.ends) {
                EXPECT_EQ(end.signal, signal.number) << "the program ends as the signal says";
                EXPECT_NE(end.output.find(std::string("ended by ") + signal.name), std::string::npos) << end.output;
            } else {
                EXPECT_EQ(end.status, 0) << "the signal is ignored and the drawing completes\n" << end.output;
            }
        }
    }
}

} // namespace
} // namespace kestal
