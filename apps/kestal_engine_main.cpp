// kestal-engine: the rendering engine driven from the command line. Argument i is option slot i.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/engine_state.h"
#include "core/version.h"
#include "engine/peak_marking.h"
#include "formats/peak_file.h"
#include "engine/run_engine.h"
#include "platform/command_line_console.h"
#include "platform/cp932.h"
#include "picture/text_raster.h"
#include "platform/files.h"
#include "platform/memory_budget.h"
#include "platform/block_file.h"

namespace {

constexpr const char* kProgram = "kestal-engine";

void PrintUsage(std::ostream& out) {
    out << "usage: " << kProgram << " [--data DIR] [--peaks [FILE[,FILE...]] [--labels]] [SLOT ...]\n"
        << "       " << kProgram << " --help | --version\n"
        << "\n"
        << "Draws one panorama into a BMP file in the current directory. Argument i is option\n"
        << "slot i (at most " << kestal::kSlotCount << " arguments of at most " << kestal::kSlotBytes
        << " bytes each in CP932).\n"
        << "The first argument names the scene and the picture file (AUTO, SPRING, MEM, DCW, ...);\n"
        << "options start with \"/\" or \"-\" and a letter, for example:\n"
        << "  /B35.4017  latitude DD.MMSS      /L138.4336  longitude DD.MMSS\n"
        << "  /O45       bearing, degrees      /Z60        horizontal picture angle, degrees\n"
        << "  /X640      width in dots (<=1280) /Y160      height in dots (<=650)\n"
        << "  /V3        colour mode 1..6      /Dname      picture file name\n"
        << "  /+YYMMDDhhmm  local date and time, years counted from 1988\n"
        << "When no picture name results, one line is read from standard input.\n"
        << "KESTAL_MEMORY=<bytes> limits the memory the picture may use.\n"
        << "\n"
        << "--data DIR              the folder of the terrain data, of any length; it serves\n"
        << "                        where no \"/R\" slot names a folder\n"
        << "--peaks FILE[,FILE...]  peak lists (みねかご format, CP932) whose peaks are looked for\n"
        << "                        in the picture; the list of those inside it is written beside\n"
        << "                        the picture as a UTF-8 CSV file of the same name ending in .csv\n"
        << "--peaks                 without FILE: YAMADB.NDB and YAMA.YMD of the current folder, else\n"
        << "                        Kestal's own list of Japan's major mountains (JGD2011 = WGS84, so\n"
        << "                        draw with /WGS84; 出典：国土地理院ウェブサイト（日本の主な山岳一覧）)\n"
        << "--labels                also names the visible peaks in the picture (Noto Sans CJK)\n"
        << "\n"
        << "Exit status: 0 a picture file was written, 1 none was, 2 usage error.\n";
}

// Why a run wrote no picture, in one line.
std::string NoPictureText(const kestal::Engine& engine) {
    const kestal::PictureOutcome& outcome = engine.picture.outcome;
    if (!outcome.warning.empty()) std::cerr << kProgram << ": " << outcome.warning << "\n";
    const kestal::EngineSettings& settings = engine.settings;
    using kestal::NoPictureReason;
    switch (outcome.reason) {
    case NoPictureReason::PictureSize:
        return "the picture must be at least 1 dot wide and 1 dot high (width " + std::to_string(settings.W) +
               ", height " + std::to_string(settings.H) + " given)";
    case NoPictureReason::Memory: return "there is not enough memory for the picture (see KESTAL_MEMORY)";
    case NoPictureReason::OutOfRange: return "the viewpoint lies outside the range of the data";
    case NoPictureReason::MissingUsgsFile:
        return "the USGS DCW file \"" + outcome.missingFile + "\" cannot be opened";
    case NoPictureReason::MissingKashmirFile:
        return "the Kashmir data file \"" + outcome.missingFile + "\" cannot be opened";
    case NoPictureReason::Stopped: return "the drawing was stopped";
    case NoPictureReason::None: break;
    }
    return "the run ended before the picture was written";
}

// Whether the argument after --peaks names the peak lists rather than being the first option slot:
// a list file exists, or has a name with a "." or "/" or several names separated by ","; option
// slots begin with "/" or "-", and a scene word (AUTO, MEM, ...) has none of these.
bool NamesPeakLists(std::string_view argument) {
    if (argument.empty()) return false;
    const std::string first(argument.substr(0, argument.find(',')));
    if (std::error_code error; std::filesystem::is_regular_file(first, error)) return true;
    if (argument[0] == '/' || argument[0] == '-') return false;
    return argument.find_first_of("./,") != std::string_view::npos;
}

int UsageError(const std::string& problem) {
    std::cerr << kProgram << ": " << problem << "\n"
              << "Try '" << kProgram << " --help'.\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        PrintUsage(std::cout);
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << kProgram << " " << kestal::kVersionText << " (build " << kestal::kVersionBuildText << ")\n";
        return 0;
    }
    // Leading options of this program; the slots follow them.
    int first = 1;
    std::string peakFiles, dataFolder;
    bool peaks = false, labels = false, data = false;
    while (first < argc) {
        const std::string_view argument = argv[first];
        if (argument == "--data") {
            if (first + 1 >= argc || argv[first + 1][0] == '\0') return UsageError("--data needs the data folder");
            if (data) return UsageError("--data is given twice");
            data = true;
            dataFolder = argv[first + 1];
            first += 2;
        } else if (argument == "--peaks") {
            if (peaks) return UsageError("--peaks is given twice");
            peaks = true;
            ++first;
            if (first < argc && NamesPeakLists(argv[first])) peakFiles = argv[first++];
        } else if (argument == "--labels") {
            labels = true;
            ++first;
        } else {
            break;
        }
    }
    if (labels && !peaks) return UsageError("--labels needs --peaks with the peak lists to name");
    std::vector<kestal::PeakPlace> peakPlaces;
    if (peaks && peakFiles.empty()) {
        peakFiles = kestal::DefaultPeakListFiles(kestal::ProgramFolder());
        if (peakFiles.empty()) {
            std::cerr << kProgram << ": --peaks: no peak list is named and none was found (" << kestal::kShippedPeakList
                      << " or YAMA.YMD in the current folder, or Kestal's own " << kestal::kShippedPeakList
                      << " beside the program)\n";
            return 2;
        }
    }
    if (peaks) {
        std::string problem;
        if (!kestal::ReadPeakPlaces(peakFiles, peakPlaces, problem)) {
            std::cerr << kProgram << ": " << problem << "\n";
            return 2;
        }
        // The sources a list credits are named wherever its peaks are shown.
        std::cout << "Peak list " << peakFiles << ": " << peakPlaces.size() << " peaks\n";
        for (const std::string& credit : kestal::PeakListCredits(peakFiles)) std::cout << credit << "\n";
    }
    if (labels && kestal::FindLabelFont().file.empty()) {
        std::cerr << kProgram << ": --labels: no Noto Sans CJK font was found; install the Debian package "
                  << "fonts-noto-cjk\n";
        return 2;
    }

    const int slots = argc - first;
    if (slots > kestal::kSlotCount)
        return UsageError("too many arguments: " + std::to_string(slots) + " given, at most " +
                          std::to_string(kestal::kSlotCount) + " option slots");
    for (int i = 1; i <= slots; ++i) {
        const char* slot = argv[first + i - 1];
        const std::size_t bytes = kestal::Cp932Length(slot);
        if (bytes > kestal::kSlotBytes)
            return UsageError("argument " + std::to_string(first + i - 1) + " (\"" + slot + "\") is " +
                              std::to_string(bytes) + " bytes long; a slot holds at most " +
                              std::to_string(kestal::kSlotBytes));
    }
    if (const char* budget = std::getenv("KESTAL_MEMORY"); budget != nullptr && !kestal::ParseMemoryBudget(budget))
        return UsageError(std::string("KESTAL_MEMORY must be a whole number of bytes, not \"") + budget + "\"");

    // A picture being written when the program is interrupted leaves no partial file behind.
    kestal::RemoveTemporaryFilesOnSignals();
    kestal::CommandLineConsole console(std::cout, std::cin, ::isatty(STDOUT_FILENO) == 1);
    kestal::Engine engine;
    engine.console = &console;
    kestal::ClearMissingFiles(engine.missingFiles);
    for (int i = 1; i <= slots; ++i) engine.params.slot[static_cast<std::size_t>(i)] = argv[first + i - 1];
    engine.params.dataFolder = dataFolder;
    engine.peaks.wanted = peaks;
    engine.peaks.labels = labels;
    engine.peaks.peaks = std::move(peakPlaces);

    kestal::RunEngine(engine);
    std::cout.flush();

    // A picture without the terrain it needed is still written, and the reason goes to the error
    // output too, where a script sees it.
    if (!engine.found.warning.empty()) std::cerr << engine.found.warning;
    const kestal::PictureOutcome& outcome = engine.picture.outcome;
    if (!outcome.warning.empty()) std::cerr << kProgram << ": " << outcome.warning << "\n";
    if (outcome.written && !engine.peaks.problem.empty()) {
        std::cerr << kProgram << ": " << engine.peaks.problem << "\n";
        return 1;
    }
    if (outcome.written) return 0;
    if (!outcome.fileName.empty()) {
        const char* reason = outcome.systemError != 0 ? std::strerror(outcome.systemError) : "write failed";
        std::cerr << kProgram << ": the picture file \"" << outcome.fileName << "\" could not be "
                  << (outcome.createResult == 0 ? "written" : "created") << ": " << reason << "\n";
    } else {
        std::cerr << kProgram << ": no picture was drawn: " << NoPictureText(engine) << "\n";
    }
    return 1;
}
