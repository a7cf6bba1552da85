// Peaks in a whole drawing: the table written beside the picture, the labels set into it, and the
// picture's bytes unchanged when only the table is asked for.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/peak_marking.h"
#include "engine/run_engine.h"
#include "platform/cp932.h"
#include "platform/screen_console.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/temp_folder.h"
#include "tests/independent_sight.h"
#include "tests/peak_scenes.h"

namespace kestal {
namespace {

// A file that cannot be opened gives an empty string, which the tests use as the sign that no
// table was written. Binary mode keeps each byte, so that two pictures can be compared as strings.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits at each comma and knows nothing of quotes, so it suits only tables whose names hold no
// comma. Row 0 is the header. An empty last field is lost: std::getline finds nothing after the
// final comma, so a row whose "visible" field is empty has 9 fields instead of 10, and a caller
// must check the size before reading field 9.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, ',');) fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// The extension starts at the last dot after the last separator, slash or backslash. In
// "out.d/VIEW" the only dot belongs to the folder, so .csv is added and nothing is cut off.
TEST(PeakTable, IsNamedAfterThePicture) {
    struct Case {
        const char* picture;
        const char* table;
    };
    const Case cases[] = {
        {"FUJI.BMP", "FUJI.csv"},
        {"VIEW.PIC", "VIEW.csv"},
        {"VIEW", "VIEW.csv"},
        {"out.d/VIEW", "out.d/VIEW.csv"},
        {"out\\a.b\\VIEW.BMP", "out\\a.b\\VIEW.csv"},
    };
    for (const Case& c : cases) EXPECT_EQ(PeakTableFileName(c.picture), c.table) << c.picture;
}

TEST(PeakTable, QuotesNamesThatHoldCommasOrQuotes) {
    PeakSight plain, awkward;
    plain.peak = {"富士山", 35.3575, 138.730833, 3776};
    // Distances are held in metres and written in kilometres with three decimals: 22345.6 becomes
    // 22.346. The picture place is rounded to one decimal, so 100.26 below becomes 100.3.
    plain.distance = 22345.6;
    plain.azimuth = 10.25;
    plain.elevation = 9.5;
    plain.x = 640;
    plain.y = 100.26;
    plain.visible = true;
    // This name holds both a comma and quotes, so the whole field is quoted and each inner quote
    // doubled. The fields of this peak that are not set show the defaults, and its "0" at the end
    // means that a peak counts as known unless it is said not to be.
    awkward.peak = {"北岳, \"白峰\"", -0.5, -0.25, 3193};
    EXPECT_EQ(PeakTableText({plain, awkward}),
              "name,latitude,longitude,height,distance_km,azimuth,elevation,x,y,visible\n"
              "富士山,35.357500,138.730833,3776.0,22.346,10.250,9.500,640.0,100.3,1\n"
              "\"北岳, \"\"白峰\"\"\",-0.500000,-0.250000,3193.0,0.000,0.000,0.000,0.0,0.0,0\n");
}

// A peak whose place the picture cannot tell (no ground drawn at its dot) has an empty "visible"
// field: neither seen nor hidden.
TEST(PeakTable, LeavesTheVisibleFieldEmptyWhereThePictureCannotTell) {
    // "known" takes precedence: when it is false the field is empty, whatever "visible" would say.
    struct Case {
        bool visible, known;
        const char* field;
    };
    const Case cases[] = {{true, true, "1"}, {false, true, "0"}, {false, false, ""}};
    for (const Case& c : cases) {
        PeakSight sight;
        sight.peak = {"金峰山", 35.871389, 138.625278, 2599};
        sight.visible = c.visible;
        sight.known = c.known;
        const std::string text = PeakTableText({sight});
        // Everything up to the first line end is the header, which the test before this one
        // already checks.
        EXPECT_EQ(text.substr(text.find('\n') + 1),
                  std::string("金峰山,35.871389,138.625278,2599.0,0.000,0.000,0.000,0.0,0.0,") + c.field + "\n");
    }
}

// Holds copies of all that the tests look at, because the engine and its files are gone once the
// drawing function returns.
struct Drawing {
    std::string picture, table, console;
    bool tableWritten = false;
};

// Draws the three summits from the engine's options in folder, with or without peaks and labels.
Drawing DrawThreeSummits(const fixtures::TempFolder& folder, const peak_test::ThreeSummits& scene, bool peaks,
                         bool labels, const char* mode) {
    // The engine writes its files by relative name, so this object must live until they have been
    // read and removed below.
    fixtures::InFolder inside(folder);
    Engine engine;
    ScreenConsole console;
    engine.console = &console;
    // The scene word PEAKS also names the files, PEAKS.BMP and PEAKS.csv. Positions are written
    // DD.MMSS, so /B35.5400 is 35 degrees 54 minutes.
    const std::vector<std::string> slots = {"PEAKS", "/*GSI", "/B35.5400", "/L138.3000", "/O0", "/T3", "/P40", mode};
    for (std::size_t i = 0; i < slots.size(); ++i) engine.params.slot[i + 1] = slots[i];
    engine.peaks.wanted = peaks;
    engine.peaks.labels = labels;
    // The peaks are set directly, without a list file, and "beyond" stands between the other two
    // so that the table cannot be right merely by keeping the first ones.
    engine.peaks.peaks = {scene.hidden, scene.beyond, scene.inView};
    RunEngine(engine);
    Drawing drawing;
    drawing.picture = ReadFile("PEAKS.BMP");
    drawing.table = ReadFile("PEAKS.csv");
    drawing.tableWritten = engine.peaksFound.tableWritten;
    // Console lines count from 1. Their text is kept only for the failure messages.
    for (int line = 1; line <= 25; ++line) drawing.console += console.Line(line) + "\n";
    // Both files are removed so that the next drawing in this folder cannot pass off an old one as
    // its own. In particular, a drawing without peaks would otherwise seem to have written a
    // table. Removing a file that does not exist is no error for std::filesystem::remove.
    std::filesystem::remove("PEAKS.BMP");
    std::filesystem::remove("PEAKS.csv");
    return drawing;
}

TEST(PeakMarking, TheTableListsThePeaksInThePictureAndTheLabelsNameTheVisibleOnes) {
    const peak_test::ThreeSummits scene;
    fixtures::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    // The landscape's data must be in the folder before the first drawing; the three drawings of
    // each mode then share it.
    scene.Write(folder.Path());

    for (const char* mode : {"/V3", "/V1", "/V2"}) {
        SCOPED_TRACE(mode);
        // The three drawings differ only in the two peak switches, so a difference between their
        // pictures comes from the labels.
        const Drawing plain = DrawThreeSummits(folder, scene, false, false, mode);
        const Drawing listed = DrawThreeSummits(folder, scene, true, false, mode);
        const Drawing labelled = DrawThreeSummits(folder, scene, true, true, mode);
        // Guards the comparisons that follow: two pictures that failed to be written would both be
        // empty and thus equal.
        ASSERT_GT(plain.picture.size(), 1000u);
        EXPECT_TRUE(plain.table.empty()) << "no table unless asked for";
        EXPECT_TRUE(listed.picture == plain.picture) << "the table alone leaves the picture's bytes as they were";
        EXPECT_FALSE(labelled.picture == plain.picture) << "the labels are drawn\n"
                                                        << labelled.table << labelled.console;
        // Labels are set into the existing dots, so the file keeps its size.
        EXPECT_EQ(labelled.picture.size(), plain.picture.size());
        EXPECT_TRUE(listed.tableWritten);
        EXPECT_EQ(listed.table, labelled.table);

        const auto rows = CsvRows(listed.table);
        // One header and two peaks: "beyond" was handed to the engine but has no row. The columns
        // used below are 0 for the name, 4 for the distance in kilometres, 7 for x and 9 for
        // visible.
        ASSERT_EQ(rows.size(), 3u) << listed.table;
        ASSERT_EQ(rows[0].size(), 10u);
        EXPECT_EQ(rows[0][0], "name");
        EXPECT_EQ(rows[1][0], scene.hidden.name) << listed.table;
        // A peak within the picture but behind the ridge is still listed, with 0; only a peak
        // outside the picture is left out.
        EXPECT_EQ(rows[1][9], "0") << "hidden behind the ridge";
        EXPECT_EQ(rows[2][0], scene.inView.name);
        EXPECT_EQ(rows[2][9], "1");
        EXPECT_NEAR(std::stod(rows[2][4]), 30, 1.5) << "distance in km";
        EXPECT_LT(std::stod(rows[1][7]), std::stod(rows[2][7])) << "sorted by x";
    }
}

// The table goes through a temporary file of its own, as the picture does: a link planted where a
// fixed temporary name once was has its target left alone.
TEST(PeakTable, LeavesALinkAtTheOldTemporaryNameAlone) {
    const peak_test::ThreeSummits scene;
    fixtures::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    scene.Write(folder.Path());
    const std::string victim = folder.Path() + "/victim.txt";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the link to it is made and the engine runs.
    std::ofstream(victim) << "not to be written";
    std::filesystem::create_symlink(victim, folder.Path() + "/PEAKS.csv.part");
    // Writing through the link would replace the text in victim.txt, so reading that file
    // afterwards shows whether the name was used. The row count shows that the table itself was
    // still completed.
    const Drawing drawing = DrawThreeSummits(folder, scene, true, false, "/V3");
    EXPECT_TRUE(drawing.tableWritten);
    EXPECT_EQ(ReadFile(victim), "not to be written");
    EXPECT_EQ(CsvRows(drawing.table).size(), 3u) << drawing.table;
}

// ---------------------------------------------------------------------------------------------
// The command-line engine with peak lists.

struct ProgramRun {
    // -1 is kept until a program has run, so that a run that never took place cannot look like
    // status 0.
    int status = -1;
    std::string output; // stdout and stderr together
};

// Runs kestal-engine in folder with the arguments, its output to a file there.
ProgramRun RunProgramIn(const std::string& folder, const std::vector<std::string>& arguments) {
    const std::string outputFile = folder + "/output.txt";
    ProgramRun run;
    // The output can be read straight afterwards because the call gives back the program's exit
    // status, which exists only once the program has ended. The file is replaced by the next run
    // in the same folder.
    run.status = fixtures::RunProgramInFolder(folder, KESTAL_ENGINE_EXE, arguments, outputFile);
    run.output = ReadFile(outputFile);
    return run;
}

// A decimal degree value as a peak list writes it, DD.MMSS.
std::string DdMmSs(double degrees) {
    // Rounding to whole seconds comes before the split, so that a value just under a full minute
    // carries over instead of printing 60 seconds. 35.9 degrees is 129240 seconds, which splits
    // into 35, 54 and 00 and gives "35.5400". The sign is written separately, because for -0.5 the
    // whole degrees are 0 and could not carry it: the result is "-0.3000".
    const long seconds = std::lround(std::abs(degrees) * 3600);
    char text[32];
    std::snprintf(text, sizeof text, "%s%ld.%02ld%02ld", degrees < 0 ? "-" : "", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

// Writes one peak per line as name, latitude, longitude and height with blanks between them. The
// height is cut to whole metres, so a test peak with a fraction would come back lower.
void WritePeakFile(const std::string& path, const std::vector<PeakPlace>& peaks) {
    std::string text = "; peaks of the test landscape\r\n";
    for (const PeakPlace& peak : peaks)
        text += peak.name + " " + DdMmSs(peak.latitude) + " " + DdMmSs(peak.longitude) + " " +
                std::to_string(static_cast<int>(peak.height)) + " \r\n";
    // The text is built as UTF-8 and converted as a whole, since the list is read as code page
    // 932. Binary mode keeps the \r\n pairs as written.
    std::ofstream(path, std::ios::binary) << Utf8ToCp932(text);
}

TEST(PeakOptions, TheEngineReadsThePeakListsAndWritesTheTable) {
    const peak_test::ThreeSummits scene;
    fixtures::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    scene.Write(folder.Path());
    // The peaks are split over two files, so that a table with both kinds of peak and no third
    // shows that the lists are joined and then filtered.
    WritePeakFile(folder.Path() + "/near.ymd", {scene.hidden, scene.inView});
    WritePeakFile(folder.Path() + "/far.ymd", {scene.beyond});
    const std::vector<std::string> view = {"PEAKS", "/*GSI", "/B35.5400", "/L138.3000", "/O0", "/T3", "/P40"};
    // Takes the options by value and appends the view, so that the -- options stand before the
    // scene word.
    auto withOptions = [&](std::vector<std::string> options) {
        options.insert(options.end(), view.begin(), view.end());
        return options;
    };

    const ProgramRun plain = RunProgramIn(folder.Path(), view);
    ASSERT_EQ(plain.status, 0) << plain.output;
    // Read now, because the next run writes its picture under the same name.
    const std::string plainPicture = ReadFile(folder.Path() + "/PEAKS.BMP");
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/PEAKS.csv"));

    const ProgramRun listed = RunProgramIn(folder.Path(), withOptions({"--peaks", "near.ymd,far.ymd"}));
    ASSERT_EQ(listed.status, 0) << listed.output;
    EXPECT_TRUE(ReadFile(folder.Path() + "/PEAKS.BMP") == plainPicture) << "without --labels, the same bytes";
    const auto rows = CsvRows(ReadFile(folder.Path() + "/PEAKS.csv"));
    // "beyond" is read from far.ymd but lies outside the picture, so only the two peaks of
    // near.ymd have rows.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][0], scene.hidden.name);
    EXPECT_EQ(rows[1][9], "0");
    EXPECT_EQ(rows[2][0], scene.inView.name);
    EXPECT_EQ(rows[2][9], "1");

    const ProgramRun labelled = RunProgramIn(folder.Path(), withOptions({"--peaks", "near.ymd,far.ymd", "--labels"}));
    ASSERT_EQ(labelled.status, 0) << labelled.output;
    const std::string labelledPicture = ReadFile(folder.Path() + "/PEAKS.BMP");
    EXPECT_EQ(labelledPicture.size(), plainPicture.size());
    EXPECT_FALSE(labelledPicture == plainPicture) << "the visible peak is named";
}

// Two engines writing one table at once each write a temporary file of their own: both succeed
// and the table is whole.
TEST(PeakOptions, TwoEnginesWritingOneTableBothSucceed) {
    const peak_test::ThreeSummits scene;
    fixtures::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    scene.Write(folder.Path());
    WritePeakFile(folder.Path() + "/PEAKS.ymd", {scene.hidden, scene.inView, scene.beyond});
    const std::vector<std::string> arguments = {"--peaks", "PEAKS.ymd", "PEAKS", "/*GSI", "/B35.5400", "/L138.3000",
                                                "/O0",     "/T3",       "/P40",  "/X320", "/Y80"};
    // One run alone gives the table that each of the later pairs must reproduce byte for byte.
    ASSERT_EQ(RunProgramIn(folder.Path(), arguments).status, 0);
    const std::string table = ReadFile(folder.Path() + "/PEAKS.csv");
    ASSERT_EQ(CsvRows(table).size(), 3u) << table;
    // Whether the two programs really meet while writing depends on timing, so the pair is started
    // ten times.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        int first = -1, second = -1;
        std::thread other([&] {
            // Each program has its own output file, so that the table is the only result compared
            // here that both write. The thread stores its status in "first", which must not be
            // read before the join below.
            first = fixtures::RunProgramInFolder(folder.Path(), KESTAL_ENGINE_EXE, arguments, folder.Path() + "/1.txt");
        });
        second = fixtures::RunProgramInFolder(folder.Path(), KESTAL_ENGINE_EXE, arguments, folder.Path() + "/2.txt");
        other.join();
        EXPECT_EQ(first, 0) << ReadFile(folder.Path() + "/1.txt");
        EXPECT_EQ(second, 0) << ReadFile(folder.Path() + "/2.txt");
        EXPECT_EQ(ReadFile(folder.Path() + "/PEAKS.csv"), table);
    }
    // A run must rename or remove its temporary file: no name holding ".part" may be left after
    // all rounds.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

TEST(PeakOptions, BadPeakOptionsDrawNothing) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* message;
    };
    // Each row must end with status 2 before anything is drawn. In the third row here.ymd exists,
    // so a single missing list is enough to refuse the whole run, and the message names that list.
    const Case cases[] = {
        {"labels without a list", {"--labels", "OUT"}, "--labels needs --peaks"},
        {"a list that is not there", {"--peaks", "none.ymd", "OUT"}, "none.ymd"},
        {"one of two lists not there", {"--peaks", "here.ymd,none.ymd", "OUT"}, "none.ymd"},
    };
    fixtures::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    WritePeakFile(folder.Path() + "/here.ymd", {{"丘", 35.9, 138.5, 100}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = RunProgramIn(folder.Path(), c.arguments);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/OUT.BMP"));
    }
}

// --peaks may stand without a list. A scene word, another -- option or a / option after it is then
// not taken as a file name, and the engine looks for a default list: YAMA.YMD in the current
// folder first, then the shipped YAMADB.NDB. The second row has no scene word, so /DPEAKS gives
// the picture the name the checks expect.
TEST(PeakOptions, WithoutAListTheDefaultListsAreRead) {
    const peak_test::ThreeSummits scene;
    const std::vector<std::string> view = {"/*GSI", "/B35.5400", "/L138.3000", "/O0", "/T3", "/P40"};
    struct Case {
        const char* what;
        const char* ownList;
        std::vector<std::string> arguments;
        const char* read;
    };
    // clang-format off
    const Case cases[] = {
        {"the shipped list beside the program, before a scene word", nullptr, {"--peaks", "PEAKS"},
         "YAMADB.NDB: 1059 peaks\n出典：国土地理院ウェブサイト（日本の主な山岳一覧）\n"},
        {"the shipped list, before an option and --labels", nullptr, {"--peaks", "--labels", "/DPEAKS"},
         "YAMADB.NDB: 1059 peaks\n"},
        {"the current folder's list comes first", "YAMA.YMD", {"--peaks", "PEAKS"}, "Peak list YAMA.YMD: 1 peaks\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each row, so that no list or picture of an earlier row is found.
        fixtures::TempFolder folder;
        ASSERT_FALSE(folder.Path().empty());
        scene.Write(folder.Path());
        // A null name means that the folder holds no list of its own, which is what sends the
        // engine to the shipped one.
        if (c.ownList != nullptr) WritePeakFile(folder.Path() + "/" + c.ownList, {scene.inView});
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), view.begin(), view.end());
        const ProgramRun run = RunProgramIn(folder.Path(), arguments);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.read), std::string::npos) << run.output;
        EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/PEAKS.BMP"));
        EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/PEAKS.csv"));
    }
}

// The real data beside the project; empty when they are not there.
std::string RealDataFolder() {
    // The overloads with an error code turn a missing folder into an empty result instead of an
    // exception, and the tests then skip themselves. The path is resolved to an absolute one
    // because it becomes the target of a link in another folder, where a relative target would be
    // looked up from the link.
    const std::filesystem::path folder = std::filesystem::path(KESTAL_SOURCE_DIR) / ".." / "shared" / "realdem";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return {};
    return std::filesystem::weakly_canonical(folder, error).string();
}

TEST(PeakMarking, MtFujiIsSeenFromTheSouthAndAPointBehindItsConeIsNot) {
    const std::string realData = RealDataFolder();
    if (realData.empty()) GTEST_SKIP() << "no real elevation data beside the project";
    fixtures::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    // The link lets the slots name the data by a short relative path, such as /Rdem/gsi250/x,
    // whose last part "x" is the reference name and the rest the data folder.
    std::filesystem::create_directory_symlink(realData, folder.Path() + "/dem");

    // The summit, carried from WGS84 to the Tokyo datum of the GSI grids (12" less latitude, 12"
    // more longitude); the other point 3 km north of it, behind the cone seen from Fuji city.
    const PeakPlace summit{"富士山", 35.360833 - 12.0 / 3600, 138.7275 + 12.0 / 3600, 3776};
    // 0.027 degree of latitude at about 111 km per degree is 3 km.
    const PeakPlace behind{"裏の点", summit.latitude + 0.027, summit.longitude, 2600};
    struct Case {
        const char* what;
        const char* source;
        const char* data;
    };
    const Case cases[] = {
        {"250 m mesh", "/*GSI", "/Rdem/gsi250/x"},
        {"50 m mesh", "/*MEM", "/Rdem/gsi50/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string pictures[2], table;
        // The same view is drawn first without and then with labels. The table is overwritten by
        // the second round, so the checks after the loop read the labelled drawing's table.
        for (int labelled = 0; labelled < 2; ++labelled) {
            fixtures::InFolder inside(folder);
            Engine engine;
            ScreenConsole console;
            engine.console = &console;
            const std::vector<std::string> slots = {"FUJI", c.source, c.data, "/B35.1000", "/L138.4100", "/A40",
                                                    "/O10", "/Z30",   "/T6",  "/X640",     "/Y240",      "/P60"};
            for (std::size_t i = 0; i < slots.size(); ++i) engine.params.slot[i + 1] = slots[i];
            engine.peaks.wanted = true;
            engine.peaks.labels = labelled == 1;
            engine.peaks.peaks = {summit, behind};
            RunEngine(engine);
            pictures[labelled] = ReadFile("FUJI.BMP");
            table = ReadFile("FUJI.csv");
            // Checked within the loop, while this round's engine still exists.
            ASSERT_TRUE(engine.peaksFound.problem.empty()) << engine.peaksFound.problem;
        }
        const auto rows = CsvRows(table);
        ASSERT_EQ(rows.size(), 3u) << table;
        // Both points have the same longitude and the rows are sorted by x, so the rows are told
        // apart by name and not by position.
        const auto& fuji = rows[1][0] == summit.name ? rows[1] : rows[2];
        const auto& hidden = rows[1][0] == summit.name ? rows[2] : rows[1];
        EXPECT_EQ(fuji[0], summit.name) << table;
        EXPECT_EQ(fuji[9], "1") << "the summit is seen\n" << table;
        EXPECT_NEAR(std::stod(fuji[4]), 22.5, 1.5) << "km from Fuji city";
        EXPECT_EQ(hidden[0], behind.name);
        EXPECT_EQ(hidden[9], "0") << "the cone hides it\n" << table;
        ASSERT_GT(pictures[0].size(), 1000u);
        EXPECT_FALSE(pictures[0] == pictures[1]) << "the summit's label is drawn";
    }
}

// A peak list on WGS84 with heights above sea level, as the official one is: Mt Fuji's summit
// (3776 m) seen from Fuji city, the eye 10 m above the ground there, lies at the elevation an
// independent reckoning on the WGS84 ellipsoid gives for those heights, on both GSI grids. The
// list's heights were once taken as ellipsoidal, which put the summit 39 m low.
TEST(PeakMarking, MtFujisElevationFromFujiCityOnWgs84) {
    const std::string realData = RealDataFolder();
    if (realData.empty()) GTEST_SKIP() << "no real elevation data beside the project";
    fixtures::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    std::filesystem::create_directory_symlink(realData, folder.Path() + "/dem");
    const PeakPlace summit{"富士山", 35.360833, 138.7275, 3776};
    for (const char* data : {"/Rdem/gsi250/x", "/Rdem/gsi50/x"}) {
        SCOPED_TRACE(data);
        fixtures::InFolder inside(folder);
        Engine engine;
        ScreenConsole console;
        engine.console = &console;
        const std::vector<std::string> slots = {"FUJI",      data[8] == '5' && data[9] == '0' ? "/*MEM" : "/*GSI",
                                                data,        "/WGS84",
                                                "/B35.1000", "/L138.4100",
                                                "/C10",      "/O10",
                                                "/Z30",      "/T6",
                                                "/X640",     "/Y240",
                                                "/P60"};
        for (std::size_t i = 0; i < slots.size(); ++i) engine.params.slot[i + 1] = slots[i];
        engine.peaks.wanted = true;
        engine.peaks.peaks = {summit};
        RunEngine(engine);
        // The eye's height above sea level as the run report gives it.
        const std::string label = "（標高表示）    :";
        const std::string line = console.Line(4);
        const std::size_t at = line.find(label);
        ASSERT_NE(at, std::string::npos) << line;
        // label.size() counts UTF-8 bytes, as find does, so the number begins right after the
        // colon. std::stod skips leading blanks and stops at the first character that is not part
        // of the number.
        const double eye = std::stod(line.substr(at + label.size()));
        // The eye's place is the slots' 35.1000 and 138.4100 read as degrees and minutes.
        // Positions go in as degrees, and the angles come back in radians, hence the conversion
        // below.
        const independent::Sight sight = independent::SightOf({35 + 10 / 60.0, 138 + 41 / 60.0, eye},
                                                              {summit.latitude, summit.longitude, summit.height});
        const auto rows = CsvRows(ReadFile("FUJI.csv"));
        ASSERT_EQ(rows.size(), 2u);
        // At about 22 km, 0.001 degree is some 0.4 m of height, while an error of 39 m would shift
        // the elevation by about 0.1 degree. The table has three decimals, so rounding alone takes
        // up to half of the tolerance.
        EXPECT_NEAR(std::stod(rows[1][6]), sight.elevation * 180 / independent::kPi, 0.001);
        EXPECT_NEAR(std::stod(rows[1][5]), sight.azimuth * 180 / independent::kPi, 0.001);
    }
}

// Peaks of the list Kestal ships (on WGS84) in real views on the 50 m data: Mt Fuji, whose listed
// point (剣ヶ峯) lies behind its own crater rim seen from the north, is named from Lake
// Kawaguchi; from the summit facing north, where the data end some 25 km away, no peak beyond them
// is called visible, and 金峰山, 58 km away over the empty sky beyond the data, is not known. Nor
// is a place at sea level beyond the data: nothing is drawn there (it was once drawn as sea).
TEST(PeakMarking, RealViewsNameOnlyThePeaksTheyShow) {
    const std::string realData = RealDataFolder();
    if (realData.empty()) GTEST_SKIP() << "no real elevation data beside the project";
    fixtures::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    std::filesystem::create_directory_symlink(realData, folder.Path() + "/dem");
    std::vector<PeakPlace> list;
    std::string problem;
    ASSERT_TRUE(ReadPeakPlaces(std::string(KESTAL_SOURCE_DIR) + "/data/peaks/YAMADB.NDB", list, problem)) << problem;
    // 80 km north-north-west of the summit, where the data end 30 km out.
    list.push_back({"データの外", 36.002778, 138.323889, 0});
    // Draws one view with the whole list, puts the picture's bytes into the last argument and
    // returns the rows of the table. The fixed slots come first and the view's slots after them,
    // so the view can add to them or override them.
    const auto draw = [&](const std::vector<std::string>& view, bool labels, std::string& picture) {
        fixtures::InFolder inside(folder);
        Engine engine;
        ScreenConsole console;
        engine.console = &console;
        std::vector<std::string> slots = {"REAL", "/*MEM", "/Rdem/gsi50/x", "/WGS84", "/X1280", "/Y400"};
        slots.insert(slots.end(), view.begin(), view.end());
        for (std::size_t i = 0; i < slots.size(); ++i) engine.params.slot[i + 1] = slots[i];
        engine.peaks.wanted = true;
        engine.peaks.labels = labels;
        engine.peaks.peaks = list;
        RunEngine(engine);
        picture = ReadFile("REAL.BMP");
        return CsvRows(ReadFile("REAL.csv"));
    };
    // CsvRows drops an empty last field, so a row with 9 fields is the one whose visibility is not
    // known; reading row[9] there would go past its end.
    const auto field = [](const std::vector<std::string>& row) { return row.size() > 9 ? row[9] : std::string(); };

    // From Lake Kawaguchi's northern shore, facing Mt Fuji 18 km away.
    const std::vector<std::string> lake = {"/B35.3100", "/L138.4520", "/C2", "/O190", "/Z40", "/T7", "/P40"};
    std::string plain, labelled;
    const auto lakeRows = draw(lake, false, plain);
    // Only the picture of this second drawing is used; the rows were taken from the first.
    draw(lake, true, labelled);
    // Stays false when the peak has no row at all, so a missing row fails the check just as a
    // hidden peak does.
    bool fujiNamed = false;
    for (const auto& row : lakeRows)
        if (row[0] == "富士山<剣ヶ峯>") fujiNamed = field(row) == "1";
    EXPECT_TRUE(fujiNamed) << "Mt Fuji from Lake Kawaguchi";
    EXPECT_FALSE(plain == labelled) << "its label is drawn";

    // From the summit facing north.
    std::string summitPicture;
    // Without /O the view keeps its default direction, which is north.
    const auto summitRows = draw({"/B35.2139", "/L138.4339", "/C2"}, false, summitPicture);
    // Makes sure that the loop below has rows to look at, since with an empty table its checks
    // would pass without testing anything.
    ASSERT_GT(summitRows.size(), 20u);
    bool kinpuListed = false;
    // Starts at 1 because the header's "latitude" is no number and std::stod would throw. The
    // limit inside follows from the datum shift: 35°35' is 35.5833, and 12 / 3600 more gives
    // 35.5867 on WGS84, so 35.59 leaves a small margin.
    for (std::size_t i = 1; i < summitRows.size(); ++i) {
        const auto& row = summitRows[i];
        // The 50 m data end at 35°35' N on their datum, 35.587° N on WGS84.
        if (std::stod(row[1]) > 35.59) {
            // Either "0" or an empty field will do: a peak past the edge of the data may count as
            // hidden or as not known, but not as seen.
            EXPECT_NE(field(row), "1") << row[0] << " lies beyond the data";
        }
        if (row[0] == "データの外") {
            EXPECT_EQ(field(row), "") << "a place without data is not drawn";
        }
        if (row[0] == "金峰山") {
            kinpuListed = true;
            EXPECT_EQ(field(row), "") << "nothing is drawn at its dot";
        }
    }
    // The check on this peak runs only if its row exists, so the flag makes a missing row a
    // failure.
    EXPECT_TRUE(kinpuListed);
}

} // namespace
} // namespace kestal
