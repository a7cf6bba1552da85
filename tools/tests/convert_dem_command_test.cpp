// The kestal-convert-dem program: inputs GDAL reads, and its clear failures.

#include <array>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include "tests/fixtures/child_process.h"
#include "tests/fixtures/temp_folder.h"
#include "tools/tests/tool_test_support.h"

namespace kestal::tools {
namespace {

namespace fs = std::filesystem;

// The outcome of one run through the shell. A status of -1 means that the pipe could not be opened
// or that the shell did not exit normally; it differs from the 0, 1 and 2 which the tests expect.
struct CommandRun {
    int status;
    std::string output; // stdout and stderr together
};

// The argument string goes to the shell as it stands, so callers quote every path in it. The
// redirection comes last and joins stderr to the pipe, which lets the tests look for error
// messages in the same output.
CommandRun Convert(const std::string& arguments) {
    const std::string command = std::string("\"") + KESTAL_CONVERT_EXE + "\" " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    CommandRun run{-1, {}};
    if (!pipe) return run;
    std::array<char, 512> chunk{};
    while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe)) run.output += chunk.data();
    // pclose waits for the program and gives its wait status. The loop above has read to the end
    // of the output by then, so the program cannot stall on a full pipe.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Wraps the path for the shell command built by Convert. The path must hold no double quote,
// dollar sign or backtick, since the shell still interprets those inside the quotes.
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// A plane: one degree north adds 1000 m and one degree east 800 m. At 35.40, 138.70 it gives 1500
// + 200 + 80 = 1780 m. Linear interpolation between samples of a plane adds no error of its own,
// so a converted height can be compared with the formula at any position.
double Slope(double latitude, double longitude) { return 1500 + 1000 * (latitude - 35.2) + 800 * (longitude - 138.6); }

// A GeoTIFF of 1″ pixels in WGS84 whose pixel centres start at (south, west), holding Slope.
std::string WriteGeoTiff(const std::string& path, double south, double west, int columns, int rows) {
    // The drivers must be registered before the lookup by name; repeating the call for each file
    // does no harm.
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    // The owning pointer closes the dataset when the function returns, and closing is what flushes
    // the file. The caller therefore gets the path only once the file is complete.
    GDALDatasetUniquePtr dataset(driver->Create(path.c_str(), columns, rows, 1, GDT_Int16, nullptr));
    // north is the centre of the top row, rows - 1 steps above south. For 200 rows from 35.40 it
    // is 35.40 + 199/3600, about 35.4553.
    const double step = 1.0 / 3600, north = south + (rows - 1) * step;
    // GDAL places the origin at the outer corner of the top left pixel, so half a pixel is taken
    // off west and added to north. The row step is negative because rows run from north to south.
    double geo[6] = {west - step / 2, step, 0, north + step / 2, 0, -step};
    dataset->SetGeoTransform(geo);
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    dataset->SetSpatialRef(&wgs84);
    std::vector<std::int16_t> values;
    // The values follow the same order as the geotransform: row 0 lies at north and the last row
    // exactly at south.
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            values.push_back(static_cast<std::int16_t>(std::lround(Slope(north - j * step, west + i * step))));
    GDALRasterBand* band = dataset->GetRasterBand(1);
    band->SetNoDataValue(-32767);
    // A failed write returns an empty path, which the conversion test checks for before it starts
    // the program.
    if (band->RasterIO(GF_Write, 0, 0, columns, rows, values.data(), columns, rows, GDT_Int16, 0, 0) != CE_None)
        return {};
    return path;
}

// The file compressed whole with gzip, as path + ".gz" (through GDAL's gzip writer).
std::string Gzipped(const std::string& path) {
    // An empty path from a failed WriteGeoTiff yields no bytes here, so the result is an empty
    // path again and the failure reaches the caller.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    VSILFILE* out = VSIFOpenL(("/vsigzip/" + path + ".gz").c_str(), "wb");
    if (out == nullptr || bytes.empty()) return {};
    const bool written = VSIFWriteL(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // Closing writes the end of the gzip stream, so its result counts as much as that of the
    // write. It stands first in the condition so that the file is closed even after a short write.
    if (VSIFCloseL(out) != 0 || !written) return {};
    return path + ".gz";
}

// An SRTM tile of 3″ (1201 x 1201 big-endian 16-bit values, pixel centres on whole degrees at
// its edges), named as the SRTM files are, holding Slope.
std::string WriteHgt(const std::string& folder, int south, int west) {
    // GDAL takes the tile's position from this name, for example N35E138.hgt. No zeros are padded
    // in, so south needs two digits and west three.
    const std::string path = folder + "/N" + std::to_string(south) + "E" + std::to_string(west) + ".hgt";
    std::string bytes;
    // 1201 samples span one degree in 1200 steps of 3″. Row 0 lies on the northern edge and row
    // 1200 on the southern one, so both edges are included.
    for (int j = 0; j < 1201; ++j)
        for (int i = 0; i < 1201; ++i) {
            // The unsigned type makes the split into bytes plain: 1780 is 0x06F4 and is stored as
            // 06 and then F4.
            const auto v = static_cast<std::uint16_t>(std::lround(Slope(south + 1 - j / 1200.0, west + i / 1200.0)));
            bytes += static_cast<char>(v >> 8);
            bytes += static_cast<char>(v & 0xFF);
        }
    // The temporary stream is closed at the end of this statement, so the tile is complete before
    // its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Each input is converted to a 250 m mesh, read back through the reader rig and compared with
// Slope at the drawn position of the nodes. The whole way from input to displayed height is thus
// checked against a formula, not against stored output.
TEST(ConvertDemCommand, ConvertsAGeoTiffAndAnSrtmTile) {
    fixtures::TempFolder folder;
    struct Case {
        std::string input;
        std::string mesh; // a 250 m mesh the input covers
        double tolerance; // metres: the inputs hold whole metres of a plane
        const char* what;
    };
    // Mesh 5338 begins at 35°20′ N 138° E and contains both GeoTIFFs. Mesh 5238 spans 34°40′ to
    // 35°20′, so the tile that starts at 35° fills only its northern half.
    const Case cases[] = {
        {WriteGeoTiff(folder.Path() + "/dem.tif", 35.40, 138.70, 300, 200), "5338", 0.6, "GeoTIFF"},
        {WriteHgt(folder.Path(), 35, 138), "5238", 0.6, "SRTM tile"},
        {Gzipped(WriteGeoTiff(folder.Path() + "/packed.tif", 35.40, 138.70, 300, 200)), "5338", 0.6,
         "GeoTIFF compressed with gzip"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.input.empty()) << c.what;
        // The index of the case names the folder. Two cases write 5338.SEM, and separate folders
        // keep one from passing on the other's file.
        const std::string out = folder.SubFolder("out-" + std::to_string(&c - cases));
        const CommandRun run = Convert("--sem -o " + Quoted(out) + " " + Quoted(c.input));
        ASSERT_EQ(run.status, 0) << c.what << ": " << run.output;
        ASSERT_TRUE(fs::exists(out + "/" + c.mesh + ".SEM")) << c.what << ": " << run.output;
        const int a = std::stoi(c.mesh.substr(0, 2)), m = std::stoi(c.mesh.substr(2, 2));
        testing::ReaderRig rig(out);
        int checked = 0;
        // A mesh has 320 rows and 320 columns. Steps of 3 and 2 sample about a sixth of the nodes,
        // spread over the whole mesh.
        for (int r = testing::FirstSemRow(a); r < testing::FirstSemRow(a) + 320; r += 3) {
            const std::vector<float> heights = rig.Sem(r, a, m);
            for (int j = 0; j < 320; j += 2) {
                const float h = heights[static_cast<std::size_t>(j)];
                // Nodes outside the input hold no data and are skipped; the count makes sure that
                // enough others were compared.
                if (testing::IsNoData(h)) continue;
                ++checked;
                // A displaced grid shows up as a height error: one row of 7.5″ is worth about 2.1
                // m on the plane and one column of 11.25″ is worth 2.5 m, both well above the
                // tolerance.
                const double expected = Slope(testing::Drawn250Latitude(r), testing::Drawn250Longitude(m, j));
                ASSERT_NEAR(h, expected, c.tolerance) << c.what << " row " << r << " column " << j;
            }
        }
        // The smaller inputs cover 200″ by 300″, about 26 rows by 26 columns of nodes, of which
        // the loops visit roughly a hundred. The bound leaves room for nodes lost at the edges.
        EXPECT_GT(checked, 50) << c.what;
    }
}

// In this table status 2 stands for a command line that makes no sense and status 1 for a sound
// command whose input or output fails.
TEST(ConvertDemCommand, FailsWithAClearMessage) {
    fixtures::TempFolder folder;
    const std::string tiff = WriteGeoTiff(folder.Path() + "/dem.tif", 35.40, 138.70, 50, 40);
    // A valid raster in the wrong place, so the range checks are what must reject it.
    const std::string alps = WriteGeoTiff(folder.Path() + "/alps.tif", 46.00, 8.00, 50, 40);
    const std::string text = folder.Path() + "/notes.txt";
    std::ofstream(text) << "not a raster\n";
    // A regular file cannot have children, so creating a folder below it fails whatever rights the
    // user running the test has.
    const std::string file = folder.Path() + "/plain";
    std::ofstream(file) << "x";
    struct Case {
        std::string arguments;
        int status;
        std::string message; // a part of what it prints
        const char* what;
    };
    const Case cases[] = {
        {"--sem " + Quoted(folder.Path() + "/absent.tif"), 1, "absent.tif", "a missing input"},
        {"--sem " + Quoted(text), 1, "cannot read", "an input GDAL cannot read"},
        {"--sem -o " + Quoted(file + "/out") + " " + Quoted(tiff), 1, "output folder", "an output below a file"},
        {"--sem " + Quoted(alps), 1, "outside the range of the 250 m mesh", "an input outside the 250 m range"},
        {"--mem " + Quoted(alps), 1, "outside the range of the 50 m mesh", "an input outside the 50 m range"},
        {"--dcw JN_DEM " + Quoted(alps), 1, "outside the extent of JN_DEM.BIL", "outside the DCW file's extent"},
        {"--dcw 9 " + Quoted(tiff), 2, "not a row of the DCW table", "an unknown table row"},
        {Quoted(tiff), 2, "choose at least one format", "no format"},
        {"--sem", 2, "no input", "no input"},
        {"--sem --band 2 " + Quoted(tiff), 1, "band", "a band the input lacks"},
        {"--sem --frobnicate " + Quoted(tiff), 2, "unknown option", "an unknown option"},
    };
    for (const Case& c : cases) {
        const CommandRun run = Convert(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.output;
        // Only a part of the message is matched, so the wording around it may change without
        // breaking the test.
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.what << ": " << run.output;
    }
}

TEST(ConvertDemCommand, HelpStatesTheShiftOfTheGsiFiles) {
    const CommandRun run = Convert("--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("+12\" of latitude"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("-12\" of longitude"), std::string::npos) << run.output;
}

// The converter run directly (no shell) in a child process, its output into a file.
struct DirectRun {
    fixtures::ChildEnd end;
    std::string output;
};
// Starts the converter without a shell, so arguments need no quoting and the limits apply to the
// converter itself. The output goes to a log file that is read back once the child has ended.
DirectRun ConvertDirectly(const std::vector<std::string>& arguments, const fixtures::ChildLimits& limits = {}) {
    // The process id keeps test programs running side by side apart. Runs within one process reuse
    // the name one after another, which works because each truncates the log and removes it
    // afterwards.
    const std::string log = fs::temp_directory_path() / ("kestal-convert-" + std::to_string(::getpid()) + ".log");
    DirectRun run;
    run.end = fixtures::RunInChild(
        [&] {
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(out, 2);
            // execv wants pointers to non-const characters. They point into the caller's strings,
            // which outlive the call.
            std::vector<char*> argv{const_cast<char*>(KESTAL_CONVERT_EXE)};
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(KESTAL_CONVERT_EXE, argv.data());
            // Reached only when execv fails; 127 cannot be mistaken for the statuses 0 and 1 that
            // the tests expect.
            return 127;
        },
        limits);
    std::ifstream in(log);
    run.output.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove(log);
    return run;
}

// Whether every file in folder is as long as a file of its kind is when complete.
bool OnlyWholeFiles(const std::string& folder, std::string& problem) {
    // Problems are appended and never cleared, so the caller passes an empty string. An empty
    // folder counts as whole.
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename();
        const std::uintmax_t size = entry.file_size();
        // A USGS file has 1321 x 481 values of two bytes, 1,270,802 bytes in all. A mesh file is a
        // 1020-byte header and whole rows of 1011 bytes: 24 rows make 25,284 bytes, while one cut
        // at 20,000 leaves a remainder of 782 and is caught.
        const bool whole =
            name.ends_with(".BIL") ? size == 2ULL * 1321 * 481 : size >= 1020 && (size - 1020) % 1011 == 0;
        if (!whole) problem += name + " (" + std::to_string(size) + " bytes) ";
    }
    return problem.empty();
}

TEST(ConvertDemFaults, AFifoAsInputIsRefusedAtOnce) {
    fixtures::TempFolder folder;
    const std::string fifo = folder.Path() + "/dem.tif";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading waits for a writer, and none ever comes here. The watchdog turns
    // such a wait into a failed test instead of a hang.
    const DirectRun run = ConvertDirectly({"--sem", "-o", folder.SubFolder("out"), fifo}, {.watchdogSeconds = 30});
    ASSERT_FALSE(run.end.blocked()) << "the converter waited on the FIFO";
    EXPECT_EQ(run.end.status, 1) << run.output;
    EXPECT_NE(run.output.find("not a regular file"), std::string::npos) << run.output;
}

TEST(ConvertDemFaults, AFolderWhereTheUsgsFileShouldBeIsAClearFailure) {
    fixtures::TempFolder folder;
    const std::string haiti = WriteGeoTiff(folder.Path() + "/haiti.tif", 18.50, -72.50, 60, 60);
    const std::string out = folder.SubFolder("out");
    // Puts a folder under the very name the converter wants for its output file; out must exist
    // before this call.
    folder.SubFolder("out/HAITI.BIL");
    const DirectRun run = ConvertDirectly({"--dcw", "HAITI", "-o", out, haiti});
    ASSERT_TRUE(run.end.exited) << "ended by signal " << run.end.signal << ": " << run.output;
    EXPECT_EQ(run.end.status, 1) << run.output;
    EXPECT_NE(run.output.find("HAITI.BIL"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_directory(out + "/HAITI.BIL"));
}

// A full disk (here a limit on the size of every file) used to leave truncated files, reported as
// written with exit status 0.
TEST(ConvertDemFaults, AFullDiskIsReportedAndLeavesNoTruncatedFile) {
    fixtures::TempFolder folder;
    const std::string fuji = WriteGeoTiff(folder.Path() + "/fuji.tif", 35.30, 138.70, 200, 120);
    const std::string haiti = WriteGeoTiff(folder.Path() + "/haiti.tif", 18.50, -72.50, 60, 60);
    struct Case {
        std::vector<std::string> format;
        std::string input;
        const char* what;
    };
    const Case cases[] = {
        {{"--mem"}, fuji, "50 m files of 25 KB"},
        {{"--dcw", "HAITI"}, haiti, "a USGS file of 1.2 MB"},
    };
    for (const Case& c : cases) {
        // The folder takes the first character of the description, here 5 or a, so a further case
        // needs a different first character.
        const std::string out = folder.SubFolder(std::string("out-") + c.what[0]);
        std::vector<std::string> arguments = c.format;
        arguments.insert(arguments.end(), {"-o", out, c.input});
        // Each 50 m file here holds some 24 rows of 1011 bytes after its 1020-byte header.
        const DirectRun run = ConvertDirectly(arguments, {.fileSizeLimit = 20000});
        // Exceeding a file size limit can raise SIGXFSZ, which ends a process by default. The test
        // wants an ordinary exit with a message instead.
        ASSERT_TRUE(run.end.exited) << c.what << ": signal " << run.end.signal;
        EXPECT_EQ(run.end.status, 1) << c.what << ": " << run.output;
        EXPECT_NE(run.output.find("cannot write"), std::string::npos) << c.what << ": " << run.output;
        std::string problem;
        EXPECT_TRUE(OnlyWholeFiles(out, problem)) << c.what << ": " << problem;
    }
}

// A missing file reads as an empty string, so comparing the result with known contents also fails
// when the file is gone.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The converter used to write its files in place: a failed or interrupted write left an earlier
// good file truncated under its name, a link in the output folder was written through and a FIFO
// named like an output blocked it for ever.
TEST(ConvertDemFaults, WritesThroughATemporaryFileAndRefusesWhatIsNoRegularFile) {
    fixtures::TempFolder folder;
    const std::string haiti = WriteGeoTiff(folder.Path() + "/haiti.tif", 18.50, -72.50, 60, 60);
    const std::string fuji = WriteGeoTiff(folder.Path() + "/fuji.tif", 35.40, 138.70, 100, 80);
    const std::string victim = folder.Path() + "/victim";
    constexpr const char* kEarlier = "an earlier file";
    struct Case {
        const char* what;
        std::vector<std::string> format;
        std::string input;
        std::string output;  // the file in the way
        const char* kind;    // "earlier": an earlier file, "link" to victim, "fifo"
        long long sizeLimit; // -1: none
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {"a full disk under an earlier USGS file", {"--dcw", "HAITI"}, haiti, "HAITI.BIL", "earlier", 20000,
         "cannot write"},
        {"a full disk under an earlier 250 m file", {"--sem"}, fuji, "5338.SEM", "earlier", 20000, "cannot write"},
        {"a link named like the USGS file", {"--dcw", "HAITI"}, haiti, "HAITI.BIL", "link", -1, "not a regular file"},
        {"a link named like a 250 m file", {"--sem"}, fuji, "5338.SEM", "link", -1, "not a regular file"},
        {"a FIFO named like the USGS file", {"--dcw", "HAITI"}, haiti, "HAITI.BIL", "fifo", -1, "not a regular file"},
        {"a FIFO named like a 250 m file", {"--sem"}, fuji, "5338.SEM", "fifo", -1, "not a regular file"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = folder.SubFolder(std::string("out-") + c.output + "-" + c.kind);
        const std::string target = out + "/" + c.output;
        // The victim is written afresh for each case, so damage done in one cannot affect the
        // next.
        std::ofstream(victim, std::ios::trunc) << kEarlier;
        if (std::string(c.kind) == "earlier") std::ofstream(target) << kEarlier;
        // The link leads to an existing regular file, so a check that follows links would accept
        // it; the link itself has to be examined.
        if (std::string(c.kind) == "link") fs::create_symlink(victim, target);
        if (std::string(c.kind) == "fifo") {
            ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
        }
        std::vector<std::string> arguments = c.format;
        arguments.insert(arguments.end(), {"-o", out, c.input});
        const DirectRun run = ConvertDirectly(arguments, {.watchdogSeconds = 20, .fileSizeLimit = c.sizeLimit});
        // Checked first, because the exit status means nothing if the watchdog had to end the run.
        ASSERT_FALSE(run.end.blocked()) << "the converter waited on the FIFO";
        ASSERT_TRUE(run.end.exited) << "signal " << run.end.signal << ": " << run.output;
        EXPECT_EQ(run.end.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(ReadWhole(victim), kEarlier) << "a link's target is left alone";
        if (std::string(c.kind) == "earlier") {
            EXPECT_EQ(ReadWhole(target), kEarlier) << "the earlier file keeps its bytes";
        }
        for (const auto& entry : fs::directory_iterator(out)) {
            EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
        }
    }
}

// An interrupt while the files are written leaves the earlier file whole and no temporary file.
TEST(ConvertDemFaults, AnInterruptLeavesTheEarlierFileAndNoTemporary) {
    fixtures::TempFolder folder;
    const std::string fuji = WriteGeoTiff(folder.Path() + "/fuji.tif", 35.30, 138.60, 900, 500);
    const std::string whole = folder.SubFolder("whole"), out = folder.SubFolder("out");
    // An uninterrupted run on the same input supplies the bytes that a finished file must have.
    ASSERT_EQ(ConvertDirectly({"--dcw", "JN_DEM", "-o", whole, fuji}).end.status, 0);
    const std::string reference = ReadWhole(whole + "/JN_DEM.BIL");
    constexpr const char* kEarlier = "an earlier file";
    std::ofstream(out + "/JN_DEM.BIL") << kEarlier;
    const std::string log = folder.Path() + "/log";
    // The child is forked here and not through ConvertDirectly, because the parent has to watch
    // the folder and send the signal while the converter is still running.
    const pid_t child = ::fork();
    if (child == 0) {
        const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(output, 1);
        ::dup2(output, 2);
        ::execl(KESTAL_CONVERT_EXE, KESTAL_CONVERT_EXE, "--dcw", "JN_DEM", "-o", out.c_str(), fuji.c_str(), nullptr);
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    // The signal comes as soon as the writing has begun: a new entry in the folder, or the file
    // changed under its name.
    for (int wait = 0; wait < 20000; ++wait) {
        // The folder starts with one entry, the earlier file, so a second one means that a
        // temporary file has appeared.
        const auto entries = std::distance(fs::directory_iterator(out), fs::directory_iterator());
        std::error_code error;
        // On an error file_size returns the largest value, which also differs from the 15 bytes of
        // the earlier file and ends the wait. Without any change the loop gives up after about ten
        // seconds and the signal is sent anyway.
        if (entries > 1 || fs::file_size(out + "/JN_DEM.BIL", error) != std::string(kEarlier).size()) break;
        ::usleep(500);
    }
    ::kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Any exit status will do, since the converter may finish before the signal arrives; otherwise
    // only SIGINT may have ended it.
    EXPECT_TRUE(WIFEXITED(status) || WTERMSIG(status) == SIGINT);
    // Stopped before the rename the earlier file stays; a rename that came first leaves the whole
    // new file. Nothing in between.
    const std::string written = ReadWhole(out + "/JN_DEM.BIL");
    EXPECT_TRUE(written == kEarlier || written == reference) << written.size() << " bytes";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename());
    // Comparing the full list catches a leftover temporary file whatever its name. With a single
    // expected entry the order of the listing does not matter.
    EXPECT_EQ(names, std::vector<std::string>{"JN_DEM.BIL"});
}

TEST(ConvertDemFaults, ARegionOfAnySizeTakesTheWholeInput) {
    fixtures::TempFolder folder;
    const std::string tiff = WriteGeoTiff(folder.Path() + "/dem.tif", 35.40, 138.70, 100, 80);
    const std::string out = folder.SubFolder("out");
    // Each bound is a finite double, but the width, 1e308 minus -1e308, overflows to infinity. The
    // option must still select the whole input.
    const DirectRun run = ConvertDirectly({"--sem", "--region", "-1e308,-1e308,1e308,1e308", "-o", out, tiff});
    ASSERT_TRUE(run.end.exited) << run.output;
    EXPECT_EQ(run.end.status, 0) << run.output;
    EXPECT_TRUE(fs::exists(out + "/5338.SEM")) << run.output;
}

// An input of the whole world would make --mem write about 100,000 files without a word.
TEST(ConvertDemFaults, ManyFiftyMetreFilesNeedARegionOrConsent) {
    fixtures::TempFolder folder;
    const std::string world = folder.Path() + "/world.tif";
    {
        // The enclosing block closes the dataset, and so flushes the file, before the converter
        // opens it.
        GDALAllRegister();
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
        GDALDatasetUniquePtr dataset(driver->Create(world.c_str(), 36, 18, 1, GDT_Int16, nullptr));
        // 36 by 18 pixels of 10° cover the globe from the corner at 180° W 90° N. The raster is
        // tiny, so it is the area covered that must set off the refusal.
        double geo[6] = {-180, 10, 0, 90, 0, -10};
        dataset->SetGeoTransform(geo);
        OGRSpatialReference wgs84;
        wgs84.SetWellKnownGeogCS("WGS84");
        dataset->SetSpatialRef(&wgs84);
        std::vector<std::int16_t> values(36 * 18, 100);
        ASSERT_EQ(dataset->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 36, 18, values.data(), 36, 18, GDT_Int16, 0, 0),
                  CE_None);
    }
    const std::string out = folder.SubFolder("out");
    const DirectRun run = ConvertDirectly({"--mem", "-o", out, world});
    EXPECT_EQ(run.end.status, 1) << run.output;
    EXPECT_NE(run.output.find("--region"), std::string::npos) << run.output;
    // The message has to name both ways on: narrowing the area or agreeing to the number of files.
    EXPECT_NE(run.output.find("--many-files"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_empty(out)) << "nothing is written before the question";
}

} // namespace
} // namespace kestal::tools
