// kestal-sample-terrain: writes the synthetic sample terrain into a folder.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/sample_terrain.h"

namespace {

// Checks the command line, hands the folder to WriteSampleTerrain and turns the string it returns
// into an exit status: 0 on success or for help, 1 when writing failed, 2 for wrong usage.
constexpr const char* kUsage =
    "usage: kestal-sample-terrain FOLDER\n"
    "Writes a synthetic landscape (invented, not a real place) into FOLDER: 250 m mesh files\n"
    "(.SEM) and 50 m mesh files (.MEM) around 35 N 138 E, with ridged mountain ranges, a volcano,\n"
    "lakes and the sea, then the marker file FOLDER/.complete. The engine draws it with FOLDER as\n"
    "its data folder, e.g. from inside FOLDER: kestal-engine AUTO /X1280 /Y400\n";

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // An empty folder name counts as wrong usage, like a missing or extra argument; the text goes
    // to stderr here, while requested help goes to stdout.
    if (argc != 2 || argv[1][0] == '\0') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The steady clock keeps the printed duration right even if the system time is changed during
    // the run.
    const auto start = std::chrono::steady_clock::now();
    const std::string error = kestal::tools::WriteSampleTerrain(argv[1]);
    if (!error.empty()) {
        std::fprintf(stderr, "kestal-sample-terrain: ERROR: %s\n", error.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("Sample terrain written to %s in %.1f s\n", argv[1], seconds);
    return 0;
}
