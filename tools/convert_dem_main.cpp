// kestal-convert-dem: converts a raster DEM that GDAL reads to the engine's data formats.

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/version.h"
#include "platform/files.h"
#include "tools/dem_convert.h"
#include "tools/dem_gdal.h"
#include "tools/gsi_dem.h"

namespace {

using namespace kestal::tools;

// Figures in this text repeat values kept in code: the 4096 files are kMemFileLimit below and rows
// 0-6 are the digits DcwTableRowOf accepts, so a change to either has to be made here too.
constexpr const char* kUsage =
    "usage: kestal-convert-dem [--sem] [--mem] [--dcw ROW] [-o FOLDER] [--band N]\n"
    "                          [--region SOUTH,WEST,NORTH,EAST] INPUT [INPUT...]\n"
    "Converts a raster DEM that GDAL reads (GeoTIFF, SRTM .hgt, ...), or GSI's 基盤地図情報\n"
    "数値標高モデル (DEM5A/5B/5C/10A/10B, JPGIS GML files FG-GML-...-DEM...xml and the ZIP\n"
    "archives the survey ships them in, any number of them, mosaicked) to the formats Kestal draws.\n"
    "\n"
    "  --sem          250 m mesh files LLMM.SEM, one per first-level mesh; each is written full or\n"
    "                 compact as the engine's mesh map gives that mesh, and meshes the map marks\n"
    "                 as having no data are left out (the engine would not read them)\n"
    "  --mem          50 m mesh files LLMMRC.MEM, one per second-level mesh\n"
    "  --dcw ROW      a USGS DCW file (.BIL) of the engine's table, by row 0-6 or by name:\n"
    "                 0 ALPS, 1 AF_LK_D2, 2 AF_LK_D3, 3 AF_LK_D4, 4 HAITI, 5 JN_DEM, 6 MADAGAS;\n"
    "                 the whole file is written, no data (0) outside the input; heights in whole\n"
    "                 feet, and heights of 0 m or less are no data in this format\n"
    "  -o FOLDER      where the files go (made if absent; default: the current folder)\n"
    "  --band N       the band of INPUT that holds the heights (default 1)\n"
    "  --region S,W,N,E  convert only this box (decimal degrees, WGS84)\n"
    "  --many-files   let --mem write more than 4096 files (an input of a large region)\n"
    "  --help, --version\n"
    "\n"
    "Heights are sampled bilinearly between the pixel centres of INPUT at each node of the\n"
    "format's grid; a node next to a pixel without data gets no data. INPUT is read in WGS84\n"
    "(other reference systems are transformed). The GSI mesh files (.SEM, .MEM) are written on the\n"
    "Tokyo-datum grid of real GSI data: the engine shifts every GSI node by +12\" of latitude and\n"
    "-12\" of longitude when it draws, so each node holds INPUT sampled at the node's position\n"
    "plus that shift, and the engine draws every node where INPUT has it. The DCW file's nodes\n"
    "are WGS84 and are sampled as they are. An INPUT whose name ends in .gz is read through\n"
    "gzip (data/realdem/fuji_dem.tif.gz).\n"
    "\n"
    "GSI DEM files: the heights of their cells hold at the cells' centres; 海水面 (sea) is 0 m,\n"
    "データなし and -9999 are no data; their JGD2000/JGD2011 latitude and longitude are read as\n"
    "WGS84 (well under a metre apart).\n"
    "\n"
    "examples: kestal-convert-dem --sem --mem -o data/fuji fuji_dem.tif\n"
    "          kestal-convert-dem --mem -o data/gsi FG-GML-5338-*-DEM10B-*.zip\n";

// Progress of one step, shown once the step has taken more than a second (a large input):
// overwritten in place on a terminal, a line every tenth otherwise.
class ProgressLine {
public:
    // The clock starts here, so the one-second delay in Show counts from construction; make the
    // object just before the step it reports on.
    explicit ProgressLine(std::string what)
        : what_(std::move(what)), terminal_(isatty(STDERR_FILENO) != 0), start_(std::chrono::steady_clock::now()) {}
    // fraction runs from 0 to 1. On a terminal the carriage return rewrites the same line, and the
    // name is padded to 12 characters so that a shorter name blanks out the one before it.
    void Show(double fraction, const std::string& name) {
        if (std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
        const int percent = static_cast<int>(std::lround(fraction * 100.0));
        if (terminal_) {
            std::fprintf(stderr, "\r%s: %3d%% %-12s", what_.c_str(), percent, name.c_str());
            shown_ = true;
        } else if (percent / 10 > lastTenth_) {
            // Remembering the tenth last printed keeps a log short: after 37% (tenth 3) the next
            // line comes at 40% or later.
            lastTenth_ = percent / 10;
            std::fprintf(stderr, "%s: %3d%%\n", what_.c_str(), percent);
        }
    }
    // Ends the rewritten line so that later messages start on a fresh one. If Show printed nothing
    // to the terminal, no stray newline is written, and a second call does nothing.
    void End() {
        if (terminal_ && shown_) std::fputc('\n', stderr);
        shown_ = false;
    }

private:
    std::string what_;
    bool terminal_;
    std::chrono::steady_clock::time_point start_;
    bool shown_ = false;
    // Starts below tenth 0, so the first report after the delay is printed even when it is still
    // under 10%.
    int lastTenth_ = -1;
};

// Reads south, west, north, east in the order of GeoBox's fields. box is already overwritten when
// an empty box makes this return false, so callers must use it only on true.
bool ParseRegion(const std::string& text, GeoBox& box) {
    double v[4];
    char tail = 0;
    // The fifth conversion exists to catch trailing text: "35,138,36,139" converts 4 items and
    // passes, while "35,138,36,139x" converts 5 and is refused.
    if (std::sscanf(text.c_str(), "%lf,%lf,%lf,%lf%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4) return false;
    box = {v[0], v[1], v[2], v[3]};
    return !box.Empty();
}

// Above this many 50 m files --mem asks for --region or --many-files.
constexpr std::size_t kMemFileLimit = 4096;

// Exit status 1 stands for work that failed, as opposed to the 2 that UsageError returns for a
// command line that cannot be run.
int Fail(const std::string& message) {
    std::fprintf(stderr, "kestal-convert-dem: ERROR: %s\n", message.c_str());
    return 1;
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "kestal-convert-dem: %s (see kestal-convert-dem --help)\n", message.c_str());
    return 2;
}

} // namespace

// Works in stages: the whole command line is checked, the input is opened, the output folder is
// prepared, and then each chosen format runs as a job over the same height source. Errors in the
// first three stages end the program; an error in a job does not stop the other jobs.
int main(int argc, char** argv) {
    // Each file is written to a temporary name and renamed when complete: an interrupt removes the
    // temporary files being written and leaves the earlier files whole.
    kestal::RemoveTemporaryFilesOnSignals();
    bool sem = false, mem = false, manyFiles = false;
    // Optional because row 0 is a valid choice and could not double as "not asked for".
    std::optional<int> dcwRow;
    std::string folder = ".";
    std::vector<std::string> inputs;
    int band = 1;
    std::optional<GeoBox> region;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // see it again. A leading dash is not examined, which lets --region take a southern
        // latitude such as -10,20,-5,30.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("kestal-convert-dem %d.%d.%d\n", kestal::kVersionMajor, kestal::kVersionMinor,
                        kestal::kVersionBuild);
            return 0;
        } else if (arg == "--sem") {
            sem = true;
        } else if (arg == "--mem") {
            mem = true;
        } else if (arg == "--many-files") {
            manyFiles = true;
        } else if (arg == "--dcw") {
            const auto row = value();
            if (!row) return UsageError("--dcw needs a table row");
            const int r = DcwTableRowOf(*row);
            if (r < 0)
                return UsageError("--dcw " + *row + ": not a row of the DCW table (0-6 or a name such as JN_DEM)");
            dcwRow = r;
        } else if (arg == "-o" || arg == "--output") {
            const auto f = value();
            if (!f || f->empty()) return UsageError(arg + " needs a folder");
            folder = *f;
        } else if (arg == "--band") {
            const auto b = value();
            char* end = nullptr;
            if (b) band = static_cast<int>(std::strtol(b->c_str(), &end, 10));
            // The order of the tests matters: end stays null when no value was given, so !b must
            // come before *end. An empty value would leave *end at the terminator and needs its
            // own test; "2x" stops at the x and is refused.
            if (!b || b->empty() || *end != '\0' || band < 1) return UsageError("--band needs a band number from 1");
        } else if (arg == "--region") {
            const auto r = value();
            GeoBox box{};
            if (!r || !ParseRegion(*r, box)) return UsageError("--region needs SOUTH,WEST,NORTH,EAST in degrees");
            region = box;
        } else if (!arg.empty() && arg[0] == '-') {
            return UsageError("unknown option " + arg);
        } else {
            inputs.push_back(arg);
        }
    }
    if (inputs.empty()) return UsageError("no input file");
    if (!sem && !mem && !dcwRow) return UsageError("choose at least one format: --sem, --mem or --dcw ROW");
    // The first input decides which reader is used. A single input of either kind skips the loop
    // below; from two on, each of them must be a GSI file.
    const bool gsi = IsGsiDemInput(inputs.front());
    for (std::size_t i = 1; i < inputs.size(); ++i)
        if (!gsi || !IsGsiDemInput(inputs[i]))
            return UsageError("more than one input: " + inputs.front() + " and " + inputs[i] +
                              " (several inputs must all be GSI DEM files, .xml or .zip)");

    // Only one of these two is opened, but both live until main returns because the jobs read
    // heights through source after the opening is done.
    DemFile dem;
    GsiDemMosaic mosaic;
    ProgressLine reading("reading " + inputs.front() + (inputs.size() > 1 ? " ..." : ""));
    const auto readProgress = [&reading](double f) { reading.Show(f, ""); };
    // Both readers report success as an empty string. The band goes to the GDAL reader alone, so
    // --band has no effect on GSI files.
    const std::string opened =
        gsi ? mosaic.Open(inputs, region, readProgress) : dem.Open(inputs.front(), band, region, readProgress);
    reading.End();
    if (!opened.empty()) return Fail(opened);
    for (const std::string& note : gsi ? mosaic.Notes() : dem.Notes()) std::fprintf(stderr, "note: %s\n", note.c_str());
    const HeightSource& source = gsi ? mosaic.Source() : dem.Source();
    // Done only after the input has opened, so a mistyped input name does not leave a new folder
    // behind.
    const std::string prepared = PrepareOutputFolder(folder);
    if (!prepared.empty()) return Fail(prepared);

    // One chosen format: what labels its progress, errors and closing line, and run starts the
    // conversion with the progress function it is handed.
    struct Job {
        const char* what;
        std::function<ConversionResult(const ProgressFunction&)> run;
    };
    // The lambdas capture by reference, so source, folder, manyFiles and dcwRow must stay
    // unchanged and alive until the loop below has finished.
    std::vector<Job> jobs;
    if (sem) jobs.push_back({"250 m mesh", [&](const ProgressFunction& p) { return ConvertToSem(source, folder, p); }});
    if (mem)
        jobs.push_back({"50 m mesh", [&](const ProgressFunction& p) {
                            // A limit of 0 switches the check in ConvertToMem off.
                            return ConvertToMem(source, folder, p, manyFiles ? 0 : kMemFileLimit);
                        }});
    if (dcwRow) {
        jobs.push_back(
            {"DCW file", [&](const ProgressFunction& p) { return ConvertToDcw(source, *dcwRow, folder, p); }});
    }
    int status = 0;
    for (const Job& job : jobs) {
        ProgressLine line(job.what);
        const ConversionResult result = job.run([&line](std::size_t done, std::size_t total, const std::string& name) {
            // The division is safe from a zero total: the mesh converters return before reporting
            // when their list is empty, and the DCW one reports 1 of 1.
            line.Show(static_cast<double>(done) / static_cast<double>(total), name);
        });
        line.End();
        for (const std::string& note : result.notes) std::fprintf(stderr, "note: %s\n", note.c_str());
        if (!result.error.empty()) {
            // Later jobs still run, and none of them resets status, so one failed format is enough
            // for exit status 1.
            status = Fail(std::string(job.what) + ": " + result.error);
            continue;
        }
        std::printf("%s: %zu file(s) written into %s\n", job.what, result.written.size(), folder.c_str());
    }
    return status;
}
