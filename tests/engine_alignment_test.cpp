// The planner on fixtures: the sun rising on a cone due east at the equinox, a cone hidden behind a
// ridge, the moon's parallax, the table's dates and targets, and the command line's refusals. The
// moments are checked against an independent reduction (libnova's theories, a skyline marched
// over the fixture's own height function).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/alignment.h"
#include "platform/screen_console.h"
#include "tests/drawing_buffers.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/temp_folder.h"
#include "tests/independent_sky.h"
#include "tests/peak_scenes.h"

namespace kestal {
namespace {

using namespace independent;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The table's rows after the header, split at the commas.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, ',');) fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// The day number of a table row's local date and time.
double DayNumberOfRow(const std::vector<std::string>& row) {
    CivilDate date;
    EXPECT_TRUE(ParseCivilDate(row[0], date)) << row[0];
    const int hour = std::stoi(row[1].substr(0, 2)), minute = std::stoi(row[1].substr(3, 2)),
              second = std::stoi(row[1].substr(6, 2));
    return LocalMidnight(date) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

// The GSI data's datum lies 12" south and east of WGS84 in Japan.
constexpr double kDatumShift = 12.0 / 3600;

// The scene: the eye 10 m above a plain at 100 m; 25 km due east a cone 75 m high and 3 km in
// radius, its summit on a grid node, so that its top stands a little above the horizon where the
// sun rises at the equinox (a little north of east: the declination is still -0.25 degrees);
// with the ridge, a ridge 250 m high 10 km east hides it.
struct ConeScene {
    double eyeLatitude = 35.9, eyeLongitude = 138.5; // the data's datum, degrees
    double eyeHeight = 110;                          // metres above sea level
    double summitLatitude = peak_test::NodeLatitude(35.9 + 1 / 480.0);
    double summitLongitude = peak_test::NodeLongitude(138.5 + 25 / (111.32 * std::cos(Radians(35.9))));
    double summitHeight = 175;
    bool ridge = false;

    double Height(double latitude, double longitude) const {
        const double north = (latitude - summitLatitude) * 111000;
        const double east = (longitude - summitLongitude) * 111320 * std::cos(Radians(summitLatitude));
        double h = 100 + (summitHeight - 100) * std::max(0.0, 1 - std::sqrt(north * north + east * east) / 3000);
        if (ridge) {
            const double across = (longitude - (eyeLongitude + 10 / (111.32 * std::cos(Radians(35.9))))) * 90000;
            h += 250 * std::exp(-across * across / (800.0 * 800.0));
        }
        return h;
    }
    void Write(const std::string& folder) const {
        render_test::WriteSemTerrain(folder, 35.6, 36.2, 138.2, 139.0,
                                     [this](double lat, double lon) { return Height(lat, lon); });
    }
    // The slots of the viewpoint (DD.MMSS, the data's datum).
    std::vector<std::string> Slots(const std::string& folder) const {
        return {"AUTO", "/R" + folder + "/", "/B35.5400", "/L138.3000", "/A110", "/P60", "/DCONE"};
    }
    std::string Target() const {
        char text[96];
        std::snprintf(text, sizeof text, "%.7f,%.7f,%.1f", summitLatitude, summitLongitude, summitHeight);
        return text;
    }
    // The same places on WGS84 for the independent reduction.
    GeodeticPoint Eye() const { return {eyeLatitude + kDatumShift, eyeLongitude - kDatumShift, eyeHeight}; }
    GeodeticPoint Summit() const { return {summitLatitude + kDatumShift, summitLongitude - kDatumShift, summitHeight}; }
    MarchedSkyline Skyline() const {
        const Sight summit = SightOf(Eye(), Summit());
        return MarchSkyline(Eye(), summit.azimuth, Radians(1.3), Radians(0.01), 40000, 25,
                            [this](double lat, double lon) { return Height(lat - kDatumShift, lon + kDatumShift); });
    }
};

struct PlanRun {
    int status = -1;
    std::string output;
    std::vector<std::vector<std::string>> rows;
};

PlanRun RunPlanner(const fixtures::TempFolder& work, const std::vector<std::string>& arguments) {
    PlanRun run;
    const std::string log = work.Path() + "/planner.log";
    run.status = fixtures::RunProgramInFolder(work.Path(), KESTAL_ENGINE_EXE, arguments, log);
    run.output = ReadFile(log);
    if (std::filesystem::exists(work.Path() + "/CONE.csv")) run.rows = CsvRows(ReadFile(work.Path() + "/CONE.csv"));
    return run;
}

std::vector<std::string> PlannerArguments(const ConeScene& scene, const std::string& folder, const char* from,
                                          const char* to, bool moon) {
    std::vector<std::string> arguments{"--align", scene.Target(), "--from", from, "--to", to};
    if (moon) arguments.push_back("--moon");
    const std::vector<std::string> slots = scene.Slots(folder);
    arguments.insert(arguments.end(), slots.begin(), slots.end());
    return arguments;
}

TEST(Alignment, TheSunRisesOnAConeDueEastAtTheEquinoxWhenAnIndependentReductionSays) {
    fixtures::TempFolder work;
    const ConeScene scene;
    scene.Write(work.SubFolder("data"));
    const PlanRun run =
        RunPlanner(work, PlannerArguments(scene, work.Path() + "/data", "2026-03-19", "2026-03-21", false));
    ASSERT_EQ(run.status, 0) << run.output;

    const MarchedSkyline skyline = scene.Skyline();
    const Sight summit = SightOf(scene.Eye(), scene.Summit());
    EXPECT_NEAR(summit.azimuth * 180 / independent::kPi, 90, 0.5) << "the cone stands east";
    // The independent sunrises over the cone, on each morning of the range.
    std::vector<Crossing> expected;
    for (const char* date : {"2026-03-19", "2026-03-20", "2026-03-21"}) {
        CivilDate day;
        ASSERT_TRUE(ParseCivilDate(date, day));
        for (const Crossing& c : FindCrossings(false, scene.Eye(), skyline, summit.azimuth,
                                               LocalMidnight(day) + 5.0 / 24, LocalMidnight(day) + 6.5 / 24))
            if (std::abs(c.offset) <= Radians(1)) expected.push_back(c);
    }
    ASSERT_EQ(run.rows.size(), expected.size()) << ReadFile(work.Path() + "/CONE.csv");
    bool onTheEquinox = false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::vector<std::string>& row = run.rows[i];
        ASSERT_EQ(row.size(), 10u);
        const Crossing& c = expected[i];
        const double seconds = (DayNumberOfRow(row) - c.dayNumber) * 86400;
        EXPECT_LT(std::abs(seconds), 10) << row[0] << " " << row[1];
        EXPECT_EQ(row[2], "sun");
        EXPECT_EQ(row[3], "rise");
        EXPECT_NEAR(std::stod(row[6]), c.offset / Radians(1.0 / 60), 1.0) << row[0] << ": the offset, arcminutes";
        EXPECT_NEAR(std::stod(row[7]), c.radius / Radians(1.0 / 60), 0.05) << row[0] << ": the radius";
        EXPECT_NEAR(std::stod(row[5]), c.elevation * 180 / independent::kPi, 1.0 / 60) << row[0] << ": the elevation";
        EXPECT_EQ(row[8], "1.000");
        EXPECT_EQ(row[9] == "1", std::abs(std::stod(row[6])) <= std::stod(row[7])) << row[0];
        if (row[0] == "2026-03-20") onTheEquinox = row[9] == "1";
    }
    EXPECT_TRUE(onTheEquinox) << "the sun rises on the summit at the equinox\n" << ReadFile(work.Path() + "/CONE.csv");
}

// The picture of a moment on the summit faces the target at that moment: the disc sits on the cone's
// top at the picture's centre, half above the skyline.
TEST(Alignment, DrawsTheSunOnTheSummitAtItsMoment) {
    fixtures::TempFolder work;
    const ConeScene scene;
    scene.Write(work.SubFolder("data"));
    std::vector<std::string> arguments =
        PlannerArguments(scene, work.Path() + "/data", "2026-03-20", "2026-03-20", false);
    arguments.emplace_back("--draw");
    const PlanRun run = RunPlanner(work, arguments);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(run.rows.size(), 1u);
    ASSERT_EQ(run.rows[0][9], "1");
    const std::string name =
        work.Path() + "/CONE-20260320-" + run.rows[0][1].substr(0, 2) + run.rows[0][1].substr(3, 2) + ".BMP";
    const std::string bmp = ReadFile(name);
    ASSERT_EQ(bmp.size(), 54u + 1280u * 640u * 3u) << name;
    // Colour at x dots from the left and y dots from the top, as the sum of its three bytes.
    const auto brightness = [&bmp](int x, int y) {
        const std::size_t at = 54 + (static_cast<std::size_t>(639 - y) * 1280 + static_cast<std::size_t>(x)) * 3;
        return static_cast<unsigned char>(bmp[at]) + static_cast<unsigned char>(bmp[at + 1]) +
               static_cast<unsigned char>(bmp[at + 2]);
    };
    // The disc: 16' is 68 dots at 5 degrees over 1280 dots; its centre lies offset' to the side.
    const int centre = 640 + static_cast<int>(std::lround(std::stod(run.rows[0][6]) / 60 * 256));
    const int disc = brightness(centre, 320 - 34), sky = brightness(centre - 200, 320 - 34);
    const int ground = brightness(centre, 320 + 34);
    EXPECT_GT(disc, sky + 60) << "the disc above the summit is brighter than the sky beside it";
    EXPECT_GT(sky, ground) << "the cone below it is darker than the sky";
}

TEST(Alignment, ATargetBehindARidgeHasNoMoment) {
    fixtures::TempFolder work;
    ConeScene scene;
    scene.ridge = true;
    scene.Write(work.SubFolder("data"));
    const PlanRun run =
        RunPlanner(work, PlannerArguments(scene, work.Path() + "/data", "2026-03-19", "2026-03-21", false));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(work.Path() + "/CONE.csv"));
    EXPECT_TRUE(run.rows.empty()) << ReadFile(work.Path() + "/CONE.csv");
    EXPECT_NE(run.output.find("nearer ground hides it"), std::string::npos) << run.output;
}

TEST(Alignment, TheMoonIsSeenFromTheEyeNotFromTheEarthsCentre) {
    fixtures::TempFolder work;
    const ConeScene scene;
    scene.Write(work.SubFolder("data"));
    const PlanRun run =
        RunPlanner(work, PlannerArguments(scene, work.Path() + "/data", "2026-03-01", "2026-05-31", true));
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_FALSE(run.rows.empty()) << "the moon rises over the cone within three months";
    const GeodeticPoint eye = scene.Eye();
    for (const std::vector<std::string>& row : run.rows) {
        const double t = DayNumberOfRow(row);
        const double elevation = Radians(std::stod(row[5]));
        EXPECT_EQ(row[2], "moon");
        // The row's time is rounded to the second: the moon moves up to 0.25' in half a second.
        const BodyPlace topocentric = PlaceOfBody(true, t, eye.latitude, eye.longitude, eye.height + kGeoidHeight);
        EXPECT_NEAR(topocentric.altitude + SkyRefraction(topocentric.altitude, eye.height), elevation,
                    Radians(0.6 / 60))
            << row[0] << " " << row[1];
        // Before refraction, the moon seen from the Earth's centre stands higher by about the
        // horizontal parallax times the cosine of the altitude: nearly a degree (to 2': the eye's
        // radius is not quite along its vertical, and the time is rounded to the second).
        double unrefracted = elevation;
        for (int i = 0; i < 8; ++i) unrefracted = elevation - SkyRefraction(unrefracted, eye.height);
        const double distanceKm = ln_get_lunar_earth_dist(JulianDayOf(t) + kDeltaT / 86400);
        const double parallax = std::asin(kWgs84SemiMajor / 1000 / distanceKm) * std::cos(unrefracted);
        const double geocentric = GeocentricMoonAltitude(t, eye.latitude, eye.longitude);
        EXPECT_NEAR(geocentric - unrefracted, parallax, Radians(2.0 / 60)) << row[0] << " " << row[1];
        EXPECT_GT(geocentric - unrefracted, Radians(50.0 / 60));
        EXPECT_NEAR(std::stod(row[8]), topocentric.illuminated, 0.01) << row[0] << ": the phase";
    }
}

TEST(Alignment, OneThreadAndSeveralFindTheSameMoments) {
    fixtures::TempFolder work;
    const ConeScene scene;
    scene.Write(work.SubFolder("data"));
    const char* threads = std::getenv("KESTAL_THREADS");
    const std::string kept = threads != nullptr ? threads : "";
    std::string tables[2];
    for (int i = 0; i < 2; ++i) {
        ::setenv("KESTAL_THREADS", i == 0 ? "1" : "4", 1);
        const PlanRun run =
            RunPlanner(work, PlannerArguments(scene, work.Path() + "/data", "2026-01-01", "2026-12-31", true));
        ASSERT_EQ(run.status, 0) << run.output;
        tables[i] = ReadFile(work.Path() + "/CONE.csv");
    }
    if (threads != nullptr) ::setenv("KESTAL_THREADS", kept.c_str(), 1);
    else ::unsetenv("KESTAL_THREADS");
    EXPECT_EQ(tables[0], tables[1]);
    EXPECT_GT(CsvRows(tables[0]).size(), 5u) << "the moon rises over the cone in many months";
}

TEST(AlignmentDates, LocalDatesAndDayNumbersAgreeWithTheEnginesClock) {
    struct Case {
        const char* date;
        double midnight; // day number of the local midnight (Japan, 9 hours east)
    };
    const Case cases[] = {
        {"2000-01-01", -0.875},
        {"2026-03-20", 9574.125},
        {"2024-02-29", 8824.125},
        {"2100-03-01", 36583.125},
    };
    for (const Case& c : cases) {
        CivilDate date;
        ASSERT_TRUE(ParseCivilDate(c.date, date)) << c.date;
        EXPECT_DOUBLE_EQ(LocalMidnight(date), c.midnight) << c.date;
        const LocalMoment back = LocalMomentOf(c.midnight + 0.5);
        EXPECT_EQ(FormatCivilDate(back.date), c.date);
        EXPECT_EQ(back.hour, 12);
    }
    // 23:59:59.6 rounds into the next day.
    CivilDate date;
    ASSERT_TRUE(ParseCivilDate("2026-12-31", date));
    const LocalMoment late = LocalMomentOf(LocalMidnight(date) + (86400 - 0.4) / 86400);
    EXPECT_EQ(FormatCivilDate(late.date), "2027-01-01");
    EXPECT_EQ(late.hour * 3600 + late.minute * 60 + late.second, 0);

    for (const char* bad : {"2026-02-29", "2026-13-01", "2026-00-10", "2026-1-01", "26-01-01", "2026/01/01", ""})
        EXPECT_FALSE(ParseCivilDate(bad, date)) << bad;
}

TEST(AlignmentTarget, IsAPeakByItsNameOrAPlace) {
    const std::vector<PeakPlace> peaks = {
        {"富士山<剣ヶ峯>", 35.3575, 138.7308, 3776},
        {"北見富士", 43.69, 143.29, 1291},
        {"伊予富士", 33.79, 133.25, 1756},
        {"剣山", 33.85, 134.09, 1955},
    };
    struct Case {
        const char* text;
        const char* name; // nullptr: refused
        const char* problemPart;
    };
    const Case cases[] = {
        {"富士山<剣ヶ峯>", "富士山<剣ヶ峯>", nullptr},
        {"富士山", "富士山<剣ヶ峯>", nullptr},
        {"北見", "北見富士", nullptr},
        {"富士", nullptr, "names 3 peaks: 富士山<剣ヶ峯>, 北見富士, 伊予富士"},
        {"槍ヶ岳", nullptr, "no peak"},
        {"35.5,138.25,1200", "35.5,138.25,1200", nullptr},
        {"95,138,0", nullptr, "outside"},
        {"", nullptr, "empty"},
    };
    for (const Case& c : cases) {
        PeakPlace target;
        std::string problem;
        const bool found = FindAlignmentTarget(c.text, peaks, target, problem);
        EXPECT_EQ(found, c.name != nullptr) << c.text << ": " << problem;
        if (c.name != nullptr) {
            EXPECT_EQ(target.name, c.name) << c.text;
        }
        if (c.problemPart != nullptr) {
            EXPECT_NE(problem.find(c.problemPart), std::string::npos) << c.text << ": " << problem;
        }
    }
    PeakPlace place;
    std::string problem;
    ASSERT_TRUE(FindAlignmentTarget("35.5,138.25,1200", peaks, place, problem));
    EXPECT_DOUBLE_EQ(place.latitude, 35.5);
    EXPECT_DOUBLE_EQ(place.longitude, 138.25);
    EXPECT_DOUBLE_EQ(place.height, 1200);
}

TEST(AlignmentTable, HasItsHeaderAndOneLinePerMoment) {
    AlignmentEvent event;
    CivilDate date;
    ASSERT_TRUE(ParseCivilDate("2026-10-24", date));
    event.dayNumber = LocalMidnight(date) + (15 * 3600 + 54 * 60 + 34.4) / 86400;
    event.rise = false;
    event.azimuth = 246.35082;
    event.elevation = 11.63341;
    event.offset = -0.004;
    event.radius = 16.0789;
    event.onSummit = true;
    AlignmentEvent moon = event;
    moon.body = SkyBody::Moon;
    moon.rise = true;
    moon.phase = 0.9123;
    moon.offset = 33.714;
    moon.onSummit = false;
    EXPECT_EQ(AlignmentTableText({event, moon}),
              "date,time,body,event,azimuth,elevation,offset,radius,phase,on_summit\n"
              "2026-10-24,15:54:34,sun,set,246.3508,11.6334,0.00,16.08,1.000,1\n"
              "2026-10-24,15:54:34,moon,rise,246.3508,11.6334,33.71,16.08,0.912,0\n");
    EXPECT_EQ(AlignmentPictureName("FUJI.BMP", event), "FUJI-20261024-1554");
    EXPECT_EQ(AlignmentPictureName("out/VIEW", event), "out/VIEW-20261024-1554");
}

TEST(AlignmentSlots, TheSkylineAndTheMomentSetTheirOwnViewAndKeepTheRest) {
    const std::vector<std::string> slots = {
        "MEM", "/*MEM", "/wgs84 /PRECISE", "/W",       "/o240",     "/T2",        "/Z60",  "/X640", "/Y160", "/%1.5",
        "/V1", "/NOW",  "/+3810241554",    "/#9800.5", "/B35.2440", "/L138.5200", "/A990", "/K0.2", "",      "/DVIEW"};
    EXPECT_EQ(WithoutOptions(slots, kSkylineReplaces),
              (std::vector<std::string>{"MEM", "/*MEM", "/wgs84 /PRECISE", "/B35.2440", "/L138.5200", "/A990", "/K0.2",
                                        "/DVIEW"}));
    Skyline skyline;
    skyline.targetAzimuth = 246.235 / 180 * independent::kPi;
    AlignmentEvent event;
    event.elevation = 11.6335;
    event.dayNumber = 9792.289288;
    EXPECT_EQ(AlignmentPictureSlots(slots, skyline, event, "VIEW-20261024-1554"),
              (std::vector<std::string>{"MEM",
                                        "/Z5",
                                        "/X1280",
                                        "/Y640",
                                        "/*MEM",
                                        "/wgs84 /PRECISE",
                                        "/Z60",
                                        "/X640",
                                        "/Y160",
                                        "/%1.5",
                                        "/V1",
                                        "/B35.2440",
                                        "/L138.5200",
                                        "/A990",
                                        "/K0.2",
                                        "/DVIEW",
                                        "/O246.235000",
                                        "/T11.633500",
                                        "/#9792.289288000",
                                        "/PRECISE",
                                        "/DVIEW-20261024-1554"}));
}

// A console that asks for a stop at its first key check, or at its first once the sweep has begun
// (its progress is on the screen), as the stop command does while the drawing is set up or its
// terrain drawn.
class StoppingConsole : public ScreenConsole {
public:
    StoppingConsole(StopRequest& stopRequested, bool inTheSweep)
        : stopRequested_(stopRequested), inTheSweep_(inTheSweep) {}
    bool KeyPressed() override {
        if (!inTheSweep_ || Line(13).find("->") != std::string::npos) stopRequested_ = 1;
        return ScreenConsole::KeyPressed();
    }

private:
    StopRequest& stopRequested_;
    bool inTheSweep_;
};

// The skyline's drawings leave none of their buffers behind, whether the skyline is drawn or not,
// and a skyline not drawn says why (a stop in the set-up used to be told as a terrain that could
// not be drawn).
TEST(AlignmentSkyline, LeavesNoBufferOfItsDrawings) {
    fixtures::TempFolder work;
    const ConeScene scene;
    scene.Write(work.Path());
    const fixtures::InFolder inFolder(work);
    ASSERT_TRUE(inFolder.Entered());
    PeakPlace target;
    target.name = "cone";
    target.latitude = scene.summitLatitude;
    target.longitude = scene.summitLongitude;
    target.height = scene.summitHeight;
    struct Case {
        const char* replaced; // an option of the scene's slots given anew, "" none
        enum { None, InTheSetUp, InTheSweep } stop;
        const char* problem; // a part of the problem told, "" none
        const char* what;
    };
    const Case cases[] = {
        {"", Case::None, "", "the skyline drawn"},
        {"/P10", Case::None, "beyond the farthest distance", "the target beyond the farthest distance"},
        {"/B10.0000", Case::None, "outside the range of the data", "the viewpoint out of range"},
        {"", Case::InTheSetUp, "the drawing was stopped", "the drawing stopped in its set-up"},
        {"", Case::InTheSweep, "the drawing was stopped", "the drawing stopped in the sweep"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> slots = scene.Slots(work.Path());
        if (*c.replaced != '\0') {
            slots = WithoutOptions(slots, std::string(1, c.replaced[1]));
            slots.emplace_back(c.replaced);
        }
        Engine engine;
        StoppingConsole stopping(engine.stopRequested, c.stop == Case::InTheSweep);
        ScreenConsole console;
        engine.console = c.stop != Case::None ? &stopping : &console;
        ClearMissingFiles(engine.missingFiles);
        Skyline skyline;
        AlignmentObserver observer;
        std::string outputName, problem;
        EXPECT_EQ(DrawSkyline(engine, slots, target, skyline, observer, outputName, problem), *c.problem == '\0')
            << c.what << ": " << problem;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
        EXPECT_EQ(test_support::Joined(test_support::DrawingBuffersLeft(engine)), "") << c.what;
    }
}

// Usage errors of the command line: exit status 2, nothing written.
TEST(AlignmentCommandLine, RefusesWhatItCannotUse) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{"--algin", "1,2,3", "AUTO"}, "unknown option \"--algin\""},
        {{"--peak", "YAMA.YMD", "AUTO"}, "unknown option \"--peak\""},
        {{"AUTO", "--lables"}, "unknown option \"--lables\""},
        {{"--from", "2026-01-01", "AUTO"}, "--from needs --align"},
        {{"--draw", "AUTO"}, "--draw needs --align"},
        {{"--align", "35,138,100", "--from", "2026-01-01", "AUTO"}, "needs --from and --to"},
        {{"--align", "35,138,100", "--from", "2026-02-30", "--to", "2026-03-01"}, "YYYY-MM-DD"},
        {{"--align", "富士山", "--from", "2026-01-01", "--to", "2026-03-01"}, "needs --peaks"},
        {{"--align", "35,138,100", "--from", "2026-01-01", "--to", "2026-03-01", "--peaks", "a.ymd", "--labels"},
         "does not go with --align"},
        {{"--align"}, "--align needs the target"},
    };
    for (const Case& c : cases) {
        fixtures::TempFolder work;
        const PlanRun run = RunPlanner(work, c.arguments);
        std::string words;
        for (const std::string& a : c.arguments) words += a + " ";
        EXPECT_EQ(run.status, 2) << words << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << words << "\n" << run.output;
        EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(work.Path())) ||
                    (std::filesystem::exists(work.Path() + "/planner.log") &&
                     std::distance(std::filesystem::directory_iterator(work.Path()),
                                   std::filesystem::directory_iterator()) == 1))
            << words << ": nothing is written";
    }
}

} // namespace
} // namespace kestal
