// kestal-engine: the rendering engine driven from the command line. Argument i is option slot i.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/engine_state.h"
#include "core/version.h"
#include "engine/alignment.h"
#include "engine/peak_marking.h"
#include "engine/run_engine.h"
#include "formats/peak_file.h"
#include "picture/text_raster.h"
#include "platform/block_file.h"
#include "platform/command_line_console.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/memory_budget.h"
#include "render/row_samples.h"

namespace {

// Turns the command line into option slots for the rendering engine and into process exit
// statuses. Arguments that begin with "--" are taken out as options of this program, and the rest
// keep their order and become slots 1 and up. Options, dates, peak lists, label font and slot
// sizes are checked before the engine is created, so a rejected command line draws nothing. After
// that, either one engine run draws the picture, or the planning path searches a range of dates,
// writes a table and reuses the same engine for each picture wanted. Results go to standard
// output, and refusals and failures to the error output.
constexpr const char* kProgram = "kestal-engine";

// The console text goes to standard output; what a script must see goes to the error output as
// well. When both are the same file (a terminal, or one log for both), the console has already
// shown the text, and it is not written twice.
bool ErrorOutputIsTheConsole() {
    // The word struct is required here, because POSIX also declares a function named stat that
    // hides the type.
    struct stat out {
    }, error{};
    // A stream that cannot be examined, such as a closed one, counts as different, so a note is
    // rather written twice than lost.
    if (::fstat(STDOUT_FILENO, &out) != 0 || ::fstat(STDERR_FILENO, &error) != 0) return false;
    // Inode numbers repeat from one file system to another, so only device and inode together
    // identify a file.
    return out.st_dev == error.st_dev && out.st_ino == error.st_ino;
}

// A note the console has shown, repeated on the error output unless that is the console.
void RepeatOnErrorOutput(const std::string& note) {
    // The note is written as it stands, with no program name and no line end added.
    if (!note.empty() && !ErrorOutputIsTheConsole()) std::cerr << note;
}

// The slot limits come from the engine's constants and follow them, while the 1280 and 650 dots
// are typed into the text and have to be kept in step by hand.
void PrintUsage(std::ostream& out) {
    out << "usage: " << kProgram << " [--data DIR] [--peaks [FILE[,FILE...]] [--labels]] [SLOT ...]\n"
        << "       " << kProgram
        << " --align TARGET --from YYYY-MM-DD --to YYYY-MM-DD [--moon] [--draw] [--data DIR] [--peaks [FILE...]]\n"
        << "         [SLOT ...]\n"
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
        << "--align TARGET          plans for the sun (or with --moon the moon) on a summit: for every\n"
        << "                        day from --from to --to, the moments its disc's centre crosses the\n"
        << "                        skyline above TARGET seen from the slots' viewpoint, written as\n"
        << "                        NAME.csv beside the picture name; TARGET is a peak of the --peaks\n"
        << "                        lists or LAT,LON,HEIGHT (decimal degrees, metres above sea level)\n"
        << "--draw                  with --align, also draws each moment the disc touches the target\n"
        << "                        into NAME-YYYYMMDD-hhmm.BMP\n"
        << "\n"
        << "Exit status: 0 a picture file (with --align: the table) was written, 1 none was, 2 usage error.\n";
}

// Why a run wrote no picture, in one line.
std::string NoPictureText(const kestal::Engine& engine) {
    // A picture without the terrain it needed is still written, and the reason goes to the error
    // output too, where a script sees it.
    RepeatOnErrorOutput(engine.found.warning);
    // The call also writes warnings to the error output, besides returning a text. The text itself
    // has neither program name nor line end, which the caller adds.
    const kestal::PictureOutcome& outcome = engine.outcome;
    if (!outcome.warning.empty()) std::cerr << kProgram << ": " << outcome.warning << "\n";
    const kestal::EngineSettings& settings = engine.settings;
    using kestal::NoPictureReason;
    // There is no default label, so a compiler's switch warning can point out a newly added reason
    // that has no case here.
    switch (outcome.reason) {
    case NoPictureReason::PictureSize:
        return "the picture must be at least 1 dot wide and 1 dot high (width " + std::to_string(settings.W) +
               ", height " + std::to_string(settings.H) + " given)";
    case NoPictureReason::Memory: return "there is not enough memory for the picture (see KESTAL_MEMORY)";
    case NoPictureReason::OutOfRange: return "the viewpoint lies outside the range of the data";
    case NoPictureReason::MissingUsgsFile: return "the USGS DCW file \"" + outcome.missingFile + "\" cannot be opened";
    case NoPictureReason::MissingKashmirFile:
        return "the Kashmir data file \"" + outcome.missingFile + "\" cannot be opened";
    case NoPictureReason::Stopped: return "the drawing was stopped";
    case NoPictureReason::None: break;
    }
    // Reached for None, when the engine gave no reason of its own.
    return "the run ended before the picture was written";
}

// Whether the argument after --peaks names the peak lists rather than being the first option slot:
// a list file exists, or has a name with a "." or "/" or several names separated by ","; option
// slots begin with "/" or "-", and a scene word (AUTO, MEM, ...) has none of these.
bool NamesPeakLists(std::string_view argument) {
    // An empty argument stays a slot, which keeps the numbering of the slots after it.
    if (argument.empty()) return false;
    // Only the first name is tested on disk: "a.ndb,b.ymd" looks for "a.ndb". Without a comma the
    // whole argument is the name.
    const std::string first(argument.substr(0, argument.find(',')));
    // This test has to precede the one for "/" and "-": an absolute path to an existing list
    // begins with "/" and would otherwise be taken for a slot. The error code overload keeps an
    // unreadable path from throwing.
    if (std::error_code error; std::filesystem::is_regular_file(first, error)) return true;
    // Without this line "/B35.4017" would pass the last test because of its "." and be swallowed
    // as a list name.
    if (argument[0] == '/' || argument[0] == '-') return false;
    return argument.find_first_of("./,") != std::string_view::npos;
}

// Returns the exit status for usage errors, so that main can report and leave in one return
// statement.
int UsageError(const std::string& problem) {
    std::cerr << kProgram << ": " << problem << "\n"
              << "Try '" << kProgram << " --help'.\n";
    return 2;
}

// --align: the table of the moments, and with --draw the pictures of those on the summit.
int PlanFromCommandLine(kestal::Engine& engine, kestal::CommandLineConsole& console,
                        const std::vector<std::string>& slots, const kestal::PeakPlace& target,
                        const kestal::CivilDate& from, const kestal::CivilDate& to, bool moon, bool draw) {
    // The steps are search, table, then pictures. The table is complete on disk before the first
    // picture is begun, so a failed drawing does not cost the user the plan.
    kestal::AlignmentRequest request;
    request.optionSlots = slots;
    request.target = target;
    request.from = from;
    request.to = to;
    request.body = moon ? kestal::SkyBody::Moon : kestal::SkyBody::Sun;
    // The progress line rewrites itself with carriage returns, which would only clutter a file or
    // a pipe.
    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    // The skyline's drawings keep their console text to themselves.
    engine.console = nullptr;
    std::cout << "Planning for the " << (moon ? "moon" : "sun") << " on " << target.name << " from "
              << kestal::FormatCivilDate(from) << " to " << kestal::FormatCivilDate(to) << "\n";
    // The search may take long, and buffered output would hold this heading back until it ends.
    std::cout.flush();
    // Starts below any percentage, so that 0% is printed too and a value still at -1 afterwards
    // tells that no progress line needs erasing.
    int shown = -1;
    const kestal::AlignmentProgress progress = [&](double fraction) {
        // Cutting off the decimals limits the output to one write per whole percent: 0.122 and
        // 0.127 both give 12, and the second prints nothing.
        const int percent = static_cast<int>(fraction * 100);
        if (terminal && percent != shown) {
            shown = percent;
            std::cout << "\rsearching the sky: " << percent << "%" << std::flush;
        }
        return true;
    };
    const kestal::AlignmentResult result = kestal::PlanAlignment(engine, request, progress);
    // The longest progress line, "searching the sky: 100%", has 23 characters, so 24 blanks cover
    // it. The second carriage return lets the next text start at the left edge.
    if (terminal && shown >= 0) std::cout << "\r" << std::string(24, ' ') << "\r";
    if (!result.done) {
        std::cerr << kProgram << ": no plan was made: " << result.problem << "\n";
        return 1;
    }
    const kestal::Skyline& skyline = result.skyline;
    // Written without asking whether both outputs are one file, because the console was detached
    // during the search and cannot have shown it.
    if (!skyline.dataWarning.empty()) std::cerr << skyline.dataWarning;
    // The NaN test must come before the comparison of distances: any comparison with NaN is false,
    // so a missing skyline would be reported as farther ground. With a target at 30 km, a skyline
    // at 12 km reads as nearer ground hiding it, and one at 50 km as farther ground rising above
    // it.
    std::cout << "target: azimuth " << kestal::FormatDegrees(skyline.targetAzimuth) << ", elevation "
              << kestal::FormatDegrees(skyline.targetElevation) << ", "
              << kestal::FormatKilometres(skyline.targetDistance)
              << (skyline.targetVisible                 ? ""
                  : std::isnan(skyline.skylineDistance) ? "; no skyline was found above it"
                  : skyline.skylineDistance < skyline.targetDistance
                      ? "; nearer ground hides it (" + kestal::FormatKilometres(skyline.skylineDistance) + ")"
                      : "; it stands below the skyline of farther ground (" +
                            kestal::FormatKilometres(skyline.skylineDistance) + ")")
              << "\n";
    const std::string tableName = kestal::PeakTableFileName(result.outputName);
    std::string problem;
    // The problem text continues the sentence begun with "the table", so it has to read as its
    // second half.
    if (!kestal::WriteTextFile(tableName, kestal::AlignmentTableText(result.events), problem)) {
        std::cerr << kProgram << ": the table " << problem << "\n";
        return 1;
    }
    // The same flag selects the pictures below, so this number is also how many drawings --draw
    // attempts.
    const auto onSummit = std::count_if(result.events.begin(), result.events.end(),
                                        [](const kestal::AlignmentEvent& e) { return e.onSummit; });
    std::cout << result.events.size() << " crossings within " << kestal::kAlignmentWindow << "' of the target, "
              << onSummit << " on it: " << tableName << "\n";
    // A range of dates without any crossing still ends here with 0, since the table was written.
    if (!draw) return 0;
    // One failed picture does not stop the others. If the second of three fails, the first and
    // third are still drawn and the status is 1.
    int status = 0;
    for (const kestal::AlignmentEvent& event : result.events) {
        if (!event.onSummit) continue;
        const std::string name = kestal::AlignmentPictureName(result.outputName, event);
        // Each picture starts from the user's own slots, not from those of the picture before. An
        // empty result means that the additions for this moment did not fit.
        const std::vector<std::string> drawing = kestal::AlignmentPictureSlots(slots, skyline, event, name);
        if (drawing.empty()) {
            std::cerr << kProgram << ": the picture " << name << " needs more option slots than there are\n";
            status = 1;
            continue;
        }
        // The console was taken away for the search and is needed again for the drawings.
        engine.console = &console;
        // The engine is reused, so slots left from an earlier run would mix with the new ones:
        // after a run with nine slots, one with eight would still carry the old ninth.
        for (std::string& slot : engine.params.slot) slot.clear();
        // The peaks given with --peaks serve only to find the target here, so the drawings mark
        // none.
        engine.peaks = kestal::PeakMarking{};
        // Slot numbers begin at 1: drawing[0] goes to slot 1, and slot 0 stays empty.
        for (std::size_t i = 0; i < drawing.size(); ++i) engine.params.slot[i + 1] = drawing[i];
        kestal::RunEngine(engine);
        // Standard output is emptied before an error may follow, so that both appear in the right
        // order in a shared log.
        std::cout.flush();
        if (!engine.outcome.written) {
            std::cerr << kProgram << ": the picture " << name << " was not drawn: " << NoPictureText(engine) << "\n";
            status = 1;
        }
    }
    return status;
}

} // namespace

// Runs its checks from cheap to costly: first the arguments alone, then the peak lists and the
// font on disk, and the engine last. Wrong input ends with 2, a run that fails with 1.
int main(int argc, char** argv) {
    // Accepted only as the sole argument; beside others, --help and --version are refused in the
    // loop below.
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        PrintUsage(std::cout);
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << kProgram << " " << kestal::kVersionText << " (build " << kestal::kVersionBuildText << ")\n";
        return 0;
    }
    // The options of this program ("--" and a word, with its value when it takes one); every other
    // argument is an option slot, in the order given.
    std::vector<std::string> slotArguments;
    // An empty peakFiles together with peaks being true is a valid state: it asks for the default
    // lists.
    std::string peakFiles, dataFolder, alignTarget, fromText, toText;
    bool peaks = false, labels = false, data = false, align = false, moon = false, draw = false, from = false,
         to = false;
    // The index also moves inside the loop, whenever an option takes the argument after it as its
    // value.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // "-V3" and a lone "-" are slots, while "--" alone is not and ends as an unknown option.
        if (argument.size() < 2 || argument.substr(0, 2) != "--") {
            slotArguments.emplace_back(argument);
            continue;
        }
        // Describes an option that must have a value. The pointers lead to the variables above, so
        // one piece of code serves all rows of the table.
        struct ValueFlag {
            std::string_view name;
            bool* given;
            std::string* value;
            const char* what;
        };
        // The last column completes the message "--from needs ...", so a new row has to be worded
        // to fit it.
        const ValueFlag valueFlags[] = {
            {"--data", &data, &dataFolder, "the data folder"},
            {"--align", &align, &alignTarget, "the target: a peak's name or LAT,LON,HEIGHT"},
            {"--from", &from, &fromText, "the first date, YYYY-MM-DD"},
            {"--to", &to, &toText, "the last date, YYYY-MM-DD"},
        };
        const auto valueFlag = std::find_if(std::begin(valueFlags), std::end(valueFlags),
                                            [&](const ValueFlag& f) { return f.name == argument; });
        if (valueFlag != std::end(valueFlags)) {
            // The bounds test comes first, so the following argument is looked at only when it
            // exists. An empty value is refused like an absent one.
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                return UsageError(std::string(argument) + " needs " + valueFlag->what);
            if (*valueFlag->given) return UsageError(std::string(argument) + " is given twice");
            *valueFlag->given = true;
            *valueFlag->value = argv[++i];
        } else if (argument == "--peaks") {
            // A second --peaks is refused because it could replace the first list, whereas
            // repeating --labels, --moon or --draw changes nothing.
            if (peaks) return UsageError("--peaks is given twice");
            peaks = true;
            // In "--peaks AUTO" the word AUTO stays where it is and becomes slot 1 on the next
            // pass, unless a file of that name exists.
            if (i + 1 < argc && NamesPeakLists(argv[i + 1])) peakFiles = argv[++i];
        } else if (argument == "--labels") {
            labels = true;
        } else if (argument == "--moon") {
            moon = true;
        } else if (argument == "--draw") {
            draw = true;
        } else if (argument == "--help" || argument == "--version") {
            return UsageError(std::string(argument) + " is given alone");
        } else {
            return UsageError("unknown option \"" + std::string(argument) + "\"");
        }
    }
    if (labels && !peaks) return UsageError("--labels needs --peaks with the peak lists to name");
    // Names the first one present in the fixed order from, to, moon, draw, whatever their order on
    // the command line.
    if (!align && (from || to || moon || draw))
        return UsageError(std::string(from ? "--from" : to ? "--to" : moon ? "--moon" : "--draw") + " needs --align");
    if (align && labels) return UsageError("--labels names peaks in a drawing; it does not go with --align");
    if (align && (!from || !to)) return UsageError("--align needs --from and --to with the range of dates");
    // Filled only with --align, and read only on that path.
    kestal::CivilDate firstDate, lastDate;
    if (align && !kestal::ParseCivilDate(fromText, firstDate))
        return UsageError("--from needs a date YYYY-MM-DD, not \"" + fromText + "\"");
    if (align && !kestal::ParseCivilDate(toText, lastDate))
        return UsageError("--to needs a date YYYY-MM-DD, not \"" + toText + "\"");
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
    // Has to run before the target is looked up, because a target given by name is searched for
    // among these places.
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
    // Checked ahead of the drawing, so that a missing font is reported at once and not after the
    // work.
    if (labels && kestal::FindLabelFont().file.empty()) {
        std::cerr << kProgram << ": --labels: no Noto Sans CJK font was found; install the Debian package "
                  << "fonts-noto-cjk\n";
        return 2;
    }
    kestal::PeakPlace target;
    if (align) {
        std::string problem;
        if (!kestal::FindAlignmentTarget(alignTarget, peakPlaces, target, problem)) {
            // A target with neither a comma nor a peak list can only be a name with nowhere to
            // look it up, so this hint replaces the general message.
            if (!peaks && alignTarget.find(',') == std::string::npos)
                return UsageError("--align " + alignTarget + ": a peak's name needs --peaks with the peak lists");
            return UsageError("--align: " + problem);
        }
    }

    const int slots = static_cast<int>(slotArguments.size());
    // This check also guards the copying below, which writes to slot[i] without a bounds test.
    if (slots > kestal::kSlotCount)
        return UsageError("too many arguments: " + std::to_string(slots) + " given, at most " +
                          std::to_string(kestal::kSlotCount) + " option slots");
    for (int i = 1; i <= slots; ++i) {
        const std::string& slot = slotArguments[static_cast<std::size_t>(i - 1)];
        // The limit applies to the CP932 form, not to the bytes typed: "みね" takes 6 bytes in UTF-8
        // but 4 in CP932.
        const std::size_t bytes = kestal::Cp932Length(slot);
        if (bytes > kestal::kSlotBytes)
            return UsageError("argument " + std::to_string(i) + " (\"" + slot + "\") is " + std::to_string(bytes) +
                              " bytes long; a slot holds at most " + std::to_string(kestal::kSlotBytes));
    }
    // An unset variable is fine. The value is only checked here, and the parsed number is not
    // kept.
    if (const char* budget = std::getenv("KESTAL_MEMORY"); budget != nullptr && !kestal::ParseMemoryBudget(budget))
        return UsageError(std::string("KESTAL_MEMORY must be a whole number of bytes, not \"") + budget + "\"");

    // A bad thread setting is reported but does not end the run, unlike a bad memory limit.
    if (const kestal::ThreadSetting threads = kestal::ThreadsFromEnvironment(); !threads.problem.empty())
        std::cerr << kProgram << ": " << threads.problem << "\n";
    // A picture being written when the program is interrupted leaves no partial file behind.
    kestal::RemoveTemporaryFilesOnSignals();
    // Declared before the engine, which keeps a pointer to it, so the console is destroyed after
    // the engine.
    kestal::CommandLineConsole console(std::cout, std::cin, ::isatty(STDOUT_FILENO) == 1);
    kestal::Engine engine;
    engine.console = &console;
    kestal::ClearMissingFiles(engine.missingFiles);
    engine.params.dataFolder = dataFolder;
    // The slots are handed over as a list and not yet put into the engine, because the planner
    // sets its own for each drawing.
    if (align) return PlanFromCommandLine(engine, console, slotArguments, target, firstDate, lastDate, moon, draw);
    for (int i = 1; i <= slots; ++i)
        engine.params.slot[static_cast<std::size_t>(i)] = slotArguments[static_cast<std::size_t>(i - 1)];
    engine.peaks.wanted = peaks;
    engine.peaks.labels = labels;
    // The list can be moved because its last other uses, the count and the target search, lie
    // behind.
    engine.peaks.peaks = std::move(peakPlaces);

    kestal::RunEngine(engine);
    std::cout.flush();

    // A picture without the terrain it needed is still written, and the reason goes to the error
    // output too, where a script sees it.
    RepeatOnErrorOutput(engine.found.warning);
    const kestal::PictureOutcome& outcome = engine.outcome;
    if (!outcome.warning.empty()) std::cerr << kProgram << ": " << outcome.warning << "\n";
    if (outcome.written && !engine.peaksFound.problem.empty()) {
        std::cerr << kProgram << ": " << engine.peaksFound.problem << "\n";
        return 1;
    }
    if (outcome.written) return 0;
    // A file name in the outcome means that the run got as far as the file, so the fault is
    // reported as one of writing. Without a name the reason lies earlier, in the drawing.
    if (!outcome.fileName.empty()) {
        // Zero means that the system gave no error, and strerror would then describe success. With
        // createResult 0 and a full disk the message reads "could not be written: No space left on
        // device".
        const char* reason = outcome.systemError != 0 ? std::strerror(outcome.systemError) : "write failed";
        std::cerr << kProgram << ": the picture file \"" << outcome.fileName << "\" could not be "
                  << (outcome.createResult == 0 ? "written" : "created") << ": " << reason << "\n";
    } else {
        std::cerr << kProgram << ": no picture was drawn: " << NoPictureText(engine) << "\n";
    }
    return 1;
}
