/*
 * Checks how option slots become engine settings and a view record, together with the calculations
 * behind them: number reading, draw modes, day numbers and earth geometry. Many tests walk a table
 * of cases. The fixture's Parse lays the slots into a fresh parameter set, resets part of the
 * settings, runs ParseEngineParams and then ResolveDataSource, and hands back the one shared
 * Engine. Settings that Parse does not reset live on into the next call, which one test relies on
 * and another undoes by hand. The calendar tests compare with std::chrono, so their expected
 * values do not come from the code they check.
 */
#include <gtest/gtest.h>

#include <optional>

#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/angles.h"
#include "engine/data_source.h"
#include "engine/engine_params.h"
#include "engine/run_engine.h"
#include "platform/screen_console.h"
#include "tests/fixtures/temp_folder.h"

namespace kestal {
namespace {

// Runs the option parser in an empty folder, so that no data file of the working folder changes
// the source; the engine is prepared as the run sequence prepares it.
class OptionParsing : public ::testing::Test {
protected:
    // The folder is entered before anything is parsed, since ResolveDataSource may look for files
    // by relative name. A failed ASSERT here makes GoogleTest skip the test body, so no case runs
    // against the wrong folder. The engine holds only a pointer to the console, which the fixture
    // owns.
    void SetUp() override {
        inFolder_.emplace(folder_);
        ASSERT_TRUE(inFolder_->Entered());
        engine_.console = &console_;
    }
    // Resetting the optional ends the stay in the folder while folder_ still exists.
    void TearDown() override { inFolder_.reset(); }

    // One drawing's parse of these slots (slot 1 first).
    Engine& Parse(const std::vector<std::string>& slots) {
        // New parameters for each call: without this, a short slot list would leave the later
        // slots of the previous case in force.
        engine_.params = EngineParams{};
        // Slot numbers start at 1, so slots[0] goes to slot[1], the scene slot, and slot[0] keeps
        // its default.
        for (std::size_t i = 0; i < slots.size(); ++i) engine_.params.slot[i + 1] = slots[i];
        // The old view record is destroyed here, so a pointer or reference into an earlier case's
        // view must not be kept across calls. InitViewSpec follows at once, because the parser
        // changes only the fields its options name.
        engine_.view = std::make_unique<ViewSpec>();
        InitViewSpec(*engine_.view);
        // Only the settings from here to sunOption are put back by hand. The scene kind, source
        // kind, reference name, sea-level height, day number and spare value are left alone, and
        // SomeSettingsPersistFromOneDrawingToTheNext depends on that. Resetting more here would
        // make that test meaningless.
        engine_.settings.outputName.clear();
        engine_.settings.W = 640;
        engine_.settings.H = 160;
        engine_.settings.turbidity = 1.0;
        engine_.settings.drawMode = DrawMode::Colour;
        engine_.settings.sunOption = 0;
        // A zero-filled index of kLatCodes rows with kLonCodes x 64 entries each. Assigning it
        // anew also drops whatever an earlier case put there.
        engine_.terrain.meshIndex.assign(kLatCodes, std::vector<std::uint16_t>(kLonCodes * 64, 0));
        // Resolving the source can set this flag to 0, as the missing USGS file does in the first
        // test. It is raised again so that one case's failure does not carry into the next.
        engine_.runGoesOn = 1;
        // The order matters: the parser chooses the source kind and the reference from the slots,
        // and the next call works on that choice and may replace it. In an empty folder "dcw" ends
        // as kind 4 for this reason.
        ParseEngineParams(engine_);
        ResolveDataSource(engine_);
        // The same Engine object is returned each time, so a caller must read what it needs before
        // calling Parse again.
        return engine_;
    }

    // Members are destroyed in reverse order: the engine goes before the console it points to, and
    // the folder goes last.
    fixtures::TempFolder folder_;
    std::optional<fixtures::InFolder> inFolder_;
    ScreenConsole console_;
    Engine engine_;

private:
};

// The DayNumber of a local time in the zone nine hours east, from the civil calendar.
double CalendarDayNumber(int year, unsigned month, unsigned day, int hour, int minute) {
    using namespace std::chrono;
    // Built from std::chrono alone, so that DayNumberOf is checked against a separate reckoning.
    const sys_days date{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
    const sys_days epoch{std::chrono::year{2000} / January / 1};
    // The scale is 0 at 12:00 universal time on 1 January 2000, hence 9 hours off for the zone and
    // 12 for noon. For 12 October 1997, 15:30, the date is -811 days, the hour gives (15 - 21) /
    // 24 = -0.25 and the minutes give 30 / 1440 = 0.020833, together -811.229167. The hour is a
    // signed int, so a morning hour may go below zero.
    return static_cast<double>((date - epoch).count()) + (hour - 9 - 12) / 24.0 + minute / 1440.0;
}

// The reader returns a double whatever the field's type, so that widths, angles and enum values
// cast to int fit one table.
struct OptionCase {
    std::vector<std::string> slots;
    std::function<double(const Engine&)> value;
    double expected;
    const char* what;
};

// The internal direction is the compass bearing plus 90 degrees, wrapped into the range above -180
// up to and including 180. So /O-45 gives 45, /O180 gives 270 and wraps to -90, and /M1000, which
// skips the added 90, becomes 1000 - 3 x 360 = -80.
double Direction(const Engine& e) { return e.view->viewDirection; }

// Reading the options opens no file: a named USGS file that is not there ends the run only when
// the data source is resolved, as the run sequence does next.
TEST_F(OptionParsing, OpensNoFileTheDataSourceDoes) {
    // The steps are written out instead of calling Parse, because Parse runs the data-source step
    // too and the flag has to be looked at between the two.
    engine_.params = EngineParams{};
    engine_.params.slot[1] = "AUTO";
    engine_.params.slot[2] = "/RNOSUCH.BIL";
    engine_.params.slot[3] = "/*USGS";
    engine_.view = std::make_unique<ViewSpec>();
    engine_.runGoesOn = 1;
    ParseEngineParams(engine_);
    // Still 1 although the named file does not exist: the parser has noted the USGS source and
    // nothing more.
    EXPECT_EQ(engine_.runGoesOn, 1);
    EXPECT_EQ(engine_.settings.sourceKind, SourceKind::Usgs);
    ResolveDataSource(engine_);
    EXPECT_EQ(engine_.runGoesOn, 0);
}

TEST_F(OptionParsing, EachOptionLetterSetsItsValue) {
    // clang-format off
    const OptionCase cases[] = {
        {{"AUTO", "/X2000"}, [](const Engine& e) { return e.settings.W; }, 1280, "width is at most 1280"},
        {{"AUTO", "/Y700"}, [](const Engine& e) { return e.settings.H; }, 650, "height is at most 650"},
        {{"AUTO", "/X"}, [](const Engine& e) { return e.settings.W; }, 0, "/X alone is width 0"},
        {{"AUTO", "/x800"}, [](const Engine& e) { return e.settings.W; }, 800, "a lower-case letter"},
        {{"AUTO", "-X800"}, [](const Engine& e) { return e.settings.W; }, 800, "an option may start with -"},
        {{"AUTO", "X800"}, [](const Engine& e) { return e.settings.W; }, 640, "no / or -: not an option"},
        {{"AUTO", "/X300", "/X400"}, [](const Engine& e) { return e.settings.W; }, 400, "later options win"},
        {{"AUTO", "/X640.5"}, [](const Engine& e) { return e.settings.W; }, 640, "a half goes to the even width"},
        {{"AUTO"}, Direction, 90, "the default faces north"},
        {{"AUTO", "/O-45"}, Direction, 45, "bearing 315"},
        {{"AUTO", "/O270"}, Direction, 0, "360 wraps to 0"},
        {{"AUTO", "/E"}, Direction, 180, "east: -180 wraps to 180"},
        {{"AUTO", "/S"}, Direction, -90, "south"},
        {{"AUTO", "/W"}, Direction, 0, "west"},
        {{"AUTO", "/O90", "/N"}, Direction, 90, "north"},
        {{"AUTO", "/M12.5"}, Direction, 12.5, "the internal direction as given"},
        {{"AUTO", "/O0", "/!30"}, Direction, 120, "turned by 30 degrees"},
        {{"AUTO", "/M1000"}, Direction, -80, "wrapped more than once"},
        {{"AUTO", "/O180"}, [](const Engine& e) { return e.view->passReferenceDirection; }, 0,
         "direction 270 wraps to -90, not positive: the pass reference is -90 + 90"},
        {{"AUTO", "/O45"}, [](const Engine& e) { return e.view->passReferenceDirection; }, 45,
         "direction 135 is positive: the pass reference is 135 - 90"},
        {{"AUTO", "/B35.4017"}, [](const Engine& e) { return e.settings.latitudeValue; }, 35.4017, "latitude as written"},
        {{"AUTO", "/B-35.4017"}, [](const Engine& e) { return e.settings.latitudeValue; }, -35.4017, "south"},
        {{"AUTO", "/B 35.4017"}, [](const Engine& e) { return e.settings.latitudeValue; }, 35.4017, "blanks are deleted"},
        {{"AUTO", "/B35.4017"}, [](const Engine& e) { return e.view->latitude; }, 35.4017 * kPi / 180,
         "the view record holds the number in radians"},
        {{"AUTO"}, [](const Engine& e) { return e.settings.latitudeValue; }, 35, "default latitude 35"},
        {{"AUTO"}, [](const Engine& e) { return e.settings.longitudeValue; }, 138, "default longitude 138"},
        {{"AUTO", "/L138.4336"}, [](const Engine& e) { return e.settings.longitudeValue; }, 138.4336, "longitude"},
        {{"AUTO", "/BESSEL"}, [](const Engine& e) { return e.view->semiMajorAxis; }, 6377397.155, "Bessel axis"},
        {{"AUTO", "/bessel"}, [](const Engine& e) { return e.view->eccentricitySquared; }, 0.006674372227347433,
         "Bessel eccentricity"},
        {{"AUTO", "/BESSEL"}, [](const Engine& e) { return e.settings.latitudeValue; }, 35, "not a latitude"},
        {{"AUTO", "/BESSEL"}, [](const Engine& e) { return e.view->heightShift; }, 0, "no height shift"},
        {{"AUTO", "/BESSEL"}, [](const Engine& e) { return e.view->latitudeShift; }, 12.0 / 3600 * kPi / 180,
         "the latitude shift stays"},
        {{"AUTO", "/F50"}, [](const Engine& e) { return e.view->horizontalAngle; }, 39, "a 50 mm lens"},
        {{"AUTO", "/F49.6"}, [](const Engine& e) { return e.view->horizontalAngle; }, 39, "taken as 50 mm"},
        {{"AUTO", "/F85"}, [](const Engine& e) { return e.view->horizontalAngle; }, 23.8, "an 85 mm lens"},
        {{"AUTO", "/F60"}, [](const Engine& e) { return e.view->horizontalAngle; }, 2156 / 65.69, "other lengths"},
        {{"AUTO", "/Z45"}, [](const Engine& e) { return e.view->horizontalAngle; }, 45, "angle as given"},
        {{"AUTO", "/A500"}, [](const Engine& e) { return e.settings.seaLevelHeight; }, 500, "height above sea"},
        {{"AUTO", "/A500"}, [](const Engine& e) { return e.view->height; }, -1, "marks the sea-level height"},
        {{"AUTO", "/C-5"}, [](const Engine& e) { return e.view->height; }, -5, "above the ground, negative"},
        {{"AUTO", "/C10.5"}, [](const Engine& e) { return e.view->height; }, 10.5, "above the ground"},
        {{"AUTO", "/@100"}, [](const Engine& e) { return e.settings.seaLevel; }, static_cast<float>(100 - 0.0005),
         "sea level raised"},
        {{"AUTO"}, [](const Engine& e) { return e.settings.seaLevel; }, static_cast<float>(-0.0005), "sea level"},
        {{"AUTO", "/P100"}, [](const Engine& e) { return e.view->farthestDistance; }, 100000, "kilometres"},
        {{"AUTO", "/K0.2"}, [](const Engine& e) { return e.view->refractionCoefficient; }, 0.2, "refraction"},
        {{"AUTO", "/Q-1"}, [](const Engine& e) { return e.settings.turbidity; }, -1, "clear view"},
        {{"AUTO", "/T3"}, [](const Engine& e) { return e.view->centreElevation; }, 3, "elevation"},
        {{"AUTO", "/G4"}, [](const Engine& e) { return e.view->shadeDepth; }, 4, "shade depth"},
        {{"AUTO", "/G0"}, [](const Engine& e) { return e.view->shadeDepth; }, 2, "a shade depth of 0 becomes 2"},
        {{"AUTO", "/$3000"}, [](const Engine& e) { return e.settings.snowLine; }, 3000, "snow line"},
        {{"AUTO", "/%0.5"}, [](const Engine& e) { return e.settings.aspect; }, 0.5, "aspect"},
        {{"AUTO", "/\\0.75"}, [](const Engine& e) { return e.settings.aspect; }, 0.75, "aspect by 0x5C"},
        {{"AUTO", "/¥0.75"}, [](const Engine& e) { return e.settings.aspect; }, 0.75, "aspect by the yen sign"},
        {{"AUTO", "/I100"}, [](const Engine& e) { return e.view->gridColumn; }, 100, "grid column"},
        {{"AUTO", "/J-3"}, [](const Engine& e) { return e.view->gridRow; }, -3, "grid row"},
        {{"AUTO", "/I65537"}, [](const Engine& e) { return e.view->gridColumn; }, 1, "16 bits"},
        {{"AUTO", "/#123.5"}, [](const Engine& e) { return e.settings.dayNumber; }, 123.5, "day number"},
        {{"AUTO", "/#123.5"}, [](const Engine& e) { return e.settings.sunOption; }, 1, "sun option"},
        {{"AUTO"}, [](const Engine& e) { return e.settings.sunOption; }, 0, "no date, no sun option"},
        {{"AUTO", "/U7"}, [](const Engine& e) { return e.settings.spareValue; }, 7, "spare value"},
        {{"AUTO", "/H5", "/?5", "/Y"}, [](const Engine& e) { return e.settings.H; }, 0, "H and ? do nothing"},
        {{"AUTO", "/*GSI"}, [](const Engine& e) { return static_cast<int>(e.settings.sourceKind); }, 0, "GSI"},
        {{"AUTO", "/*gsi"}, [](const Engine& e) { return static_cast<int>(e.settings.sourceKind); }, 0, "gsi"},
        {{"AUTO", "/*SEM"}, [](const Engine& e) { return static_cast<int>(e.settings.sourceKind); }, 1, "Kashmir"},
        {{"AUTO", "/*MEM"}, [](const Engine& e) { return static_cast<int>(e.settings.sourceKind); }, 2, "50 m"},
        {{"AUTO", "/*mem"}, [](const Engine& e) { return e.view->gridSpacing; }, 50, "50 m grid"},
        {{"AUTO", "/*Mem"}, [](const Engine& e) { return e.view->gridSpacing; }, 250, "mixed case is no name"},
        {{"AUTO", "/*STEM"}, [](const Engine& e) { return static_cast<int>(e.settings.sourceKind); }, 4, "unknown"},
        {{"AUTO", "-*MEM"}, [](const Engine& e) { return static_cast<int>(e.settings.sourceKind); }, 4, "-*"},
        {{"AUTO", "/*usgs"}, [](const Engine& e) { return e.view->gridSpacing; }, 2000.0 / 3, "USGS grid"},
        {{"AUTO", "/*usgs"}, [](const Engine& e) { return e.view->longitudeShift; }, 0, "USGS datum"},
        {{"AUTO", "/*Usgs"}, [](const Engine& e) { return e.view->gridSpacing; }, 250, "/*Usgs is no name"},
        {{"AUTO", "-*USGS"}, [](const Engine& e) { return e.view->gridSpacing; }, 250, "-*USGS is no name"},
        {{"AUTO", "/*MEM", "/G4"}, [](const Engine& e) { return e.view->shadeDepth; }, 4 * 2.25 / 11.25,
         "a 50 m source scales the shade depth"},
        {{"AUTO", "/V8"}, [](const Engine& e) { return static_cast<int>(e.settings.drawMode); }, 1, "/V8"},
        {{"AUTO", "/V256"}, [](const Engine& e) { return static_cast<int>(e.settings.drawMode); }, 1, "/V256"},
        {{"AUTO", "/V9"}, [](const Engine& e) { return static_cast<int>(e.settings.drawMode); }, 5, "/V9"},
        {{"AUTO", "/V65537"}, [](const Engine& e) { return static_cast<int>(e.settings.drawMode); }, 0,
         "the low 16 bits of the number"},
        {{"AUTO", "/X640", "/Z60", "/O30"}, [](const Engine& e) { return e.settings.Xoff; },
         std::nearbyint(640 / 60.0 * 30), "column offset of the pass reference"},
        {{"AUTO", "/X640", "/Z60", "/T3", "/%2"}, [](const Engine& e) { return e.settings.Yoff; },
         std::nearbyint(640 / 60.0 * 2 * 3), "row offset of the centre elevation"},
        {{"AUTO", "/X640", "/Z60"}, [](const Engine& e) { return e.settings.Hs; }, 640 * (180 / kPi) / 60,
         "dots per radian"},
        {{"AUTO", "/X640", "/Z60", "/%0.5"}, [](const Engine& e) { return e.settings.Vs; },
         640 * (180 / kPi) / 60 * 0.5, "vertical dots per radian"},
    };
    // clang-format on
    for (const OptionCase& c : cases) {
        // The slots are joined only for the failure message, so that a failing row can be found in
        // the table.
        std::string joined;
        for (const std::string& s : c.slots) joined += s + " ";
        // The value is read from the engine within the same expression, before the next Parse
        // overwrites it. EXPECT_DOUBLE_EQ allows a few units in the last place, since products
        // such as 35.4017 x kPi / 180 may be rounded in another order by the engine.
        EXPECT_DOUBLE_EQ(c.value(Parse(c.slots)), c.expected) << c.what << ": " << joined;
    }
}

// The text counterpart of OptionCase. The reader returns its string by value, so the result does
// not hang on the engine's later state.
struct TextCase {
    std::vector<std::string> slots;
    std::function<std::string(const Engine&)> value;
    std::string expected;
    const char* what;
};

// The reference is cut after its last separator, which may be a backslash, a slash or the colon of
// a drive. "c:\dem\jn_dem.bil" becomes folder "c:\dem\" and file "jn_dem.bil"; "c:x.bil" has no
// backslash after the drive, so one is added and the folder is "c:\". The last row looks at slot 2
// itself, because reading a number changes the slot's text and not a copy of it.
TEST_F(OptionParsing, NamesAreTakenFromTheirSlots) {
    // clang-format off
    const TextCase cases[] = {
        {{"AUTO", "/Dout"}, [](const Engine& e) { return e.settings.outputName; }, "out", "/D names the picture"},
        {{"SPRING", "/D"}, [](const Engine& e) { return e.settings.outputName; }, "SPRING.BMP", "/D alone"},
        {{"AUTO", "/Dmy view.bmp"}, [](const Engine& e) { return e.settings.outputName; }, "my view.bmp",
         "the picture name keeps its blanks"},
        {{"AUTO", "/*GSI", "/Rc:\\dem\\jn_dem.bil"}, [](const Engine& e) { return e.settings.dataFolder; },
         "c:\\dem\\", "folder of the reference"},
        {{"AUTO", "/*GSI", "/Rc:\\dem\\jn_dem.bil"}, [](const Engine& e) { return e.settings.referenceName; },
         "jn_dem.bil", "file of the reference"},
        {{"AUTO", "/*GSI", "/Rc:x.bil"}, [](const Engine& e) { return e.settings.dataFolder; }, "c:\\",
         "a drive ends the folder"},
        {{"AUTO", "/*GSI", "/Rc:x.bil"}, [](const Engine& e) { return e.settings.referenceName; }, "x.bil",
         "after the drive"},
        {{"AUTO", "/*GSI", "/Rx.bil"}, [](const Engine& e) { return e.settings.dataFolder; }, "\\",
         "a name without folder"},
        {{"AUTO", "/*GSI", "/R/data/dem/jn_dem.bil"}, [](const Engine& e) { return e.settings.dataFolder; },
         "/data/dem/", "\"/\" separates folders too"},
        {{"AUTO", "/*GSI", "/Rx.bil", "/R"}, [](const Engine& e) { return e.settings.referenceName; }, "",
         "/R alone empties the reference"},
        {{"AUTO", "/X 1 2"}, [](const Engine& e) { return e.params.slot[2]; }, "/X12",
         "the number reader deletes the blanks of its slot"},
    };
    // clang-format on
    for (const TextCase& c : cases) {
        std::string joined;
        for (const std::string& s : c.slots) joined += s + " ";
        EXPECT_EQ(c.value(Parse(c.slots)), c.expected) << c.what << ": " << joined;
    }
}

// A scene name with a folder was upper-cased whole, so "sub/view" drew into "SUB/VIEW.BMP", a
// folder that does not exist on a case-sensitive system.
TEST_F(OptionParsing, ASceneNameWithAFolderKeepsTheFolderAsWritten) {
    // Only the part after the last separator is upper-cased and searched for an extension. The dot
    // in "my.dir/view" therefore does not count as one and .BMP is still added, while "x.bmp"
    // already has its extension and gets no second one.
    const struct {
        const char* slot1;
        const char* outputName;
    } cases[] = {
        {"sub/view", "sub/VIEW.BMP"},     {"sub\\view", "sub\\VIEW.BMP"},     {"a/b/spring", "a/b/SPRING.BMP"},
        {"../up/view", "../up/VIEW.BMP"}, {"my.dir/view", "my.dir/VIEW.BMP"}, {"Sub/Dir/x.bmp", "Sub/Dir/X.BMP"},
    };
    for (const auto& c : cases) {
        const Engine& e = Parse({c.slot1});
        EXPECT_EQ(e.settings.outputName, c.outputName) << c.slot1;
    }
}

// The kinds are held as enum numbers, so that -1 can stand for "unchanged"; the test swaps it for
// the number of the starting value.
struct SceneCase {
    std::string slot1;
    std::string outputName;
    int sceneKind;  // -1: left as it was (the test starts from winter)
    int sourceKind; // after the data-source step in an empty folder; -1: left as it was (GSI)
    const char* what;
};

// No row uses the word "winter": the test starts from the winter scene, so a match could not be
// told from a scene left as it was.
TEST_F(OptionParsing, SlotOneNamesTheSceneAndThePicture) {
    const SceneCase cases[] = {
        {"", ".BMP", -1, 4, "empty slot 1"},
        {"/X800", "AUTO.BMP", 0, 4, "an option in slot 1"},
        {"spring", "SPRING.BMP", 3, 4, "upper-cased, with .BMP"},
        {"Spring.bmp", "SPRING.BMP", 3, 4, "a name with its extension"},
        {"my.bmp", "MY.BMP", -1, 4, "a name that is no scene"},
        {"abcd", "ABCD.BMP", -1, 4, "four letters"},
        {"a.b", "", -1, -1, "three characters: nothing changes"},
        {"AUTO", "AUTO.BMP", 0, 4, "auto"},
        {"aero", "AERO.BMP", 1, 4, "aero"},
        {"snow", "SNOW.BMP", 2, 4, "snow"},
        {"summer", "SUMMER.BMP", 4, 4, "summer"},
        {"autumn", "AUTUMN.BMP", 5, 4, "autumn"},
        {"fall", "FALL.BMP", 5, 4, "fall is autumn"},
        {"mars", "MARS.BMP", 7, 4, "mars"},
        {"canyon", "CANYON.BMP", 8, 4, "canyon"},
        {"photo", "PHOTO.BMP", 9, 4, "photo"},
        {"dawn", "DAWN.BMP", -1, 4, "dawn keeps the scene"},
        {"tunnel", "TUNNEL.BMP", -1, 3, "no terrain"},
        {"sem", "SEM.BMP", 0, 1, "Kashmir"},
        {"mem", "MEM.BMP", 0, 2, "50 m mesh"},
        {"landsat", "LANDSAT.BMP", 10, 2, "LANDSAT"},
        {"dcw", "DCW.BMP", 0, 4, "USGS without a reference becomes automatic"},
    };
    for (const SceneCase& c : cases) {
        // Parse keeps these three settings, so each row must start from the same known state.
        // Without this, "my.bmp" would show the scene of the row before it, and a reference left
        // over could keep "dcw" from ending as the automatic source.
        engine_.settings.sceneKind = SceneKind::Winter;
        engine_.settings.sourceKind = SourceKind::Gsi;
        engine_.settings.referenceName.clear();
        const Engine& e = Parse({c.slot1});
        EXPECT_EQ(e.settings.outputName, c.outputName) << c.what;
        // 6 is the number of the winter scene set above, and 0 on the next line that of the GSI
        // source.
        EXPECT_EQ(static_cast<int>(e.settings.sceneKind), c.sceneKind < 0 ? 6 : c.sceneKind) << c.what;
        EXPECT_EQ(static_cast<int>(e.settings.sourceKind), c.sourceKind < 0 ? 0 : c.sourceKind) << c.what;
    }
}

TEST_F(OptionParsing, SceneNamesSetTheirOwnModesAndBuffers) {
    EXPECT_EQ(Parse({"dawn"}).settings.drawMode, DrawMode::Dawn);
    // The scene word in slot 1 takes effect before the options, so /V2 replaces the dawn mode.
    EXPECT_EQ(Parse({"dawn", "/V2"}).settings.drawMode, DrawMode::Monochrome) << "an option overrides the scene";
    // Both sizes are read before the next Parse call, because this reference points at the shared
    // engine.
    const Engine& landsat = Parse({"landsat"});
    EXPECT_EQ(landsat.terrain.nearColours.size(), 14403u);
    EXPECT_EQ(landsat.terrain.farColours.size(), 14403u);
    EXPECT_EQ(Parse({"mem"}).view->gridSpacing, 250) << "only the option /*MEM changes the grid";
}

TEST_F(OptionParsing, TheSnowLineFollowsTheScene) {
    struct Case {
        const char* scene;
        float snowLine;
    };
    const Case cases[] = {{"auto", 2900},    {"aero", 3900},   {"snow", 1},      {"spring", 2400},
                          {"summer", 3900},  {"autumn", 2900}, {"winter", 1400}, {"mars", 32000},
                          {"canyon", 32000}, {"photo", 3900},  {"landsat", 1}};
    // Exact comparison is sound here, since whole numbers of this size have exact float values.
    for (const Case& c : cases) EXPECT_EQ(Parse({c.scene}).settings.snowLine, c.snowLine) << c.scene;
}

TEST_F(OptionParsing, SomeSettingsPersistFromOneDrawingToTheNext) {
    // Gives a value to each setting that the second call is then expected to keep or lose.
    Parse({"winter", "/*GSI", "/A250", "/Rc:\\dem\\jn_dem.bil", "/#42", "/U3"});
    // "my.bmp" matches no scene, so the scene kind has to come from the first call. The sun option
    // is a special case: Parse itself sets it to 0, and the check shows that without a date option
    // the parser leaves it there, although the day number 42 remains.
    const Engine& next = Parse({"my.bmp", "/*GSI"});
    EXPECT_EQ(next.settings.sceneKind, SceneKind::Winter) << "a name that matches nothing keeps the scene";
    EXPECT_EQ(next.settings.seaLevelHeight, 250);
    EXPECT_EQ(next.settings.referenceName, "jn_dem.bil");
    EXPECT_EQ(next.settings.dataFolder, "") << "the data folder is emptied for every drawing";
    EXPECT_EQ(next.settings.dayNumber, 42);
    EXPECT_EQ(next.settings.sunOption, 0) << "the sun option is set again";
    EXPECT_EQ(next.settings.spareValue, 3);
    // A three-character name such as "a.b" changes neither scene nor source, so the Kashmir source
    // chosen here must still be there after the next call.
    Parse({"AUTO", "/*SEM"});
    EXPECT_EQ(Parse({"a.b"}).settings.sourceKind, SourceKind::Kashmir) << "a short name keeps the source";
}

// The number is read from the right: two digits each for minute, hour, day and month, and what is
// left is the year counted from 1988. So 912251530 splits into 9, 12, 25, 15, 30, which is 25
// December 1997, 15:30, and a leading zero changes nothing. Year 22 gives 2201010000, above the
// signed 32-bit limit of 2147483647, and year 110 gives 11002280900, above the unsigned limit too.
TEST_F(OptionParsing, PackedDatesWorkInEveryYear) {
    struct Case {
        const char* slot;
        int year;
        unsigned month, day;
        int hour, minute;
        const char* what;
    };
    const Case cases[] = {
        {"/+0912251530", 1997, 12, 25, 15, 30, "1997 with a leading zero"},
        {"/+912251530", 1997, 12, 25, 15, 30, "1997 without it"},
        {"/+2201010000", 2010, 1, 1, 0, 0, "2010 no longer fits 32 bits"},
        {"/+3812201530", 2026, 12, 20, 15, 30, "2026"},
        {"/+11002280900", 2098, 2, 28, 9, 0, "2098"},
        {"/+0001010900", 1988, 1, 1, 9, 0, "the first year"},
    };
    for (const Case& c : cases) {
        const Engine& e = Parse({"AUTO", c.slot});
        EXPECT_EQ(e.settings.sunOption, 1) << c.what;
        // The tolerance of 1e-9 day is under a tenth of a millisecond, so an error of one minute
        // cannot pass.
        EXPECT_NEAR(e.settings.dayNumber, CalendarDayNumber(c.year, c.month, c.day, c.hour, c.minute), 1e-9)
            << c.what << ": " << c.slot;
    }
}

TEST_F(OptionParsing, NowSetsTheDayNumberOfTheClock) {
    CalendarRecord record;
    FillClockRecord(record);
    // The clock is read before the parse, so the parser's own reading cannot be earlier unless the
    // system clock is set back. 9.0 is the zone's offset in hours, as in CalendarDayNumber.
    const double before = DayNumberOf(record, 9.0);
    const Engine& e = Parse({"AUTO", "/now"});
    EXPECT_EQ(e.settings.sunOption, 1);
    EXPECT_GE(e.settings.dayNumber, before);
    EXPECT_LE(e.settings.dayNumber, before + 2.0 / 1440) << "within the next minute";
    EXPECT_EQ(e.view->viewDirection, 90) << "/NOW is not the north option";
}

struct NumberCase {
    const char* slot;
    double expected;
    const char* what;
};

// Each character after the option letter enters as its code minus 48, which is 0 to 9 for digits
// but also gives a value for others: "a" is 97 - 48 = 49. In "1.2.3" the first point starts the
// fraction and the second counts as the digit 46 - 48 = -2, so the sum is 1 + 0.2 - 0.02 + 0.003 =
// 1.183.
constexpr NumberCase numberCases[] = {
    {"/B35.4017", 35.4017, "latitude as written"},
    {"/B-35.4017", -35.4017, "south"},
    {"/B 35.4017", 35.4017, "blanks are deleted first"},
    {"/B3 5.40 17", 35.4017, "blanks anywhere"},
    {"/X", 0.0, "nothing after the letter"},
    {"/X640", 640, "whole number"},
    {"/X-0.5", -0.5, "negative fraction"},
    {"/X-", 0.0, "a minus alone"},
    {"/X.25", 0.25, "no whole part"},
    {"/X12.", 12, "nothing after the point"},
    {"/Xa", 49, "a letter enters as its code minus 48"},
    {"/X1.2.3", 1.183, "a second point enters as the digit -2"},
    {"/X1-2", 72, "a minus after the first digit enters as -3: (1 x 10 - 3) x 10 + 2"},
};

TEST(ParseOptionNumber, ReadsTheSlotAsWritten) {
    for (const NumberCase& c : numberCases) {
        // A string of its own is needed, because ParseOptionNumber deletes blanks from the text it
        // is given. The second check below confirms that the change reaches the caller's string.
        std::string slot(c.slot);
        EXPECT_DOUBLE_EQ(ParseOptionNumber(slot), c.expected) << c.what << ": " << c.slot;
        EXPECT_EQ(slot.find(' '), std::string::npos) << c.what;
    }
}

// Numbers without a mode of their own, here 0, 7 and 9, fall back to colour instead of failing.
TEST(SetDrawModeCode, MapsTheOptionNumbersToModes) {
    struct Case {
        int n;
        DrawMode mode;
    };
    const Case cases[] = {{1, DrawMode::LineDrawing}, {2, DrawMode::Monochrome}, {3, DrawMode::Colour},
                          {4, DrawMode::Dawn},        {5, DrawMode::Infrared},   {6, DrawMode::Sketch},
                          {8, DrawMode::Monochrome},  {24, DrawMode::Colour},    {256, DrawMode::Monochrome},
                          {0, DrawMode::Colour},      {7, DrawMode::Colour},     {9, DrawMode::Colour}};
    for (const Case& c : cases) EXPECT_EQ(SetDrawModeCode(c.n), c.mode) << "/V" << c.n;
}

// The leap flag is an output: DayNumberOf writes it into the record it is given.
struct DayCase {
    int year, month, day, hour, minute;
    double expected;
    bool leap;
    const char* what;
};

// The leap day shows the parts: 29 February 2024 is 8825 days after 1 January 2000, and 9:00 in
// the zone is 12 hours before the noon of the scale, so the result is 8824.5.
constexpr DayCase dayCases[] = {
    {2000, 1, 1, 21, 0, 0.0, true, "the zero of the scale"},
    {1997, 10, 12, 15, 30, -811.22916666666663, false, "a 1997 afternoon"},
    {2024, 2, 29, 9, 0, 8824.5, true, "leap day"},
    {1901, 1, 1, 9, 0, -36159.5, false, "the first exact year"},
    {1996, 3, 1, 9, 0, -1401.5, true, "after February of a leap year"},
};

TEST(DayNumberOf, GivesTheWorkedValues) {
    for (const DayCase& c : dayCases) {
        CalendarRecord record;
        record.year = static_cast<std::uint16_t>(c.year);
        record.month = static_cast<std::uint16_t>(c.month);
        record.day = static_cast<std::uint16_t>(c.day);
        record.hour = static_cast<std::uint16_t>(c.hour);
        record.minute = static_cast<std::uint16_t>(c.minute);
        // This call has to come before the leap-year check, since it is what sets the field.
        EXPECT_NEAR(DayNumberOf(record, 9.0), c.expected, 1e-9) << c.what;
        EXPECT_EQ(record.leapYear, c.leap) << c.what;
    }
}

// Between 1901 and 2099 every fourth year is a leap year without exception, since 2000 is one and
// 1900 and 2100 lie outside. Days 1 and 28 exist in every month, and the step from one to the next
// month's first shows a wrong month length. ASSERT stops at the first wrong date instead of
// reporting thousands.
TEST(DayNumberOf, CountsTheCivilCalendarFrom1901To2099) {
    for (int year = 1901; year <= 2099; ++year) {
        for (unsigned month = 1; month <= 12; ++month) {
            for (unsigned day : {1u, 28u}) {
                CalendarRecord record;
                record.year = static_cast<std::uint16_t>(year);
                record.month = static_cast<std::uint16_t>(month);
                record.day = static_cast<std::uint16_t>(day);
                record.hour = 15;
                record.minute = 45;
                ASSERT_NEAR(DayNumberOf(record, 9.0), CalendarDayNumber(year, month, day, 15, 45), 1e-9)
                    << year << "-" << month << "-" << day;
            }
        }
    }
}

TEST(DayNumberOf, AMonthOutsideTheYearDoesNotReadPastTheTable) {
    // A packed date like /+0999999999 carries month 99; it counts as December.
    CalendarRecord december;
    // 1997 is not a leap year, so the month is the only thing that sets the two records apart. The
    // copy is taken before DayNumberOf has written to either.
    december.year = 1997;
    december.month = 12;
    december.day = 1;
    CalendarRecord wild = december;
    wild.month = 99;
    EXPECT_EQ(DayNumberOf(wild, 9.0), DayNumberOf(december, 9.0));
}

// InitViewSpec must come first, since the geometry calls replace only some fields. Its defaults
// are a 12-second datum shift, a height shift of 39 and a 250 m grid, so each zero below is a real
// change, while the axis and the 50 m mesh's height shift must still show the default.
TEST(EarthModel, EachOperationChangesOnlyItsFields) {
    ViewSpec dcw;
    InitViewSpec(dcw);
    UseDcwGeometry(dcw);
    EXPECT_EQ(dcw.latitudeShift, 0);
    EXPECT_EQ(dcw.longitudeShift, 0);
    EXPECT_EQ(dcw.heightShift, 0);
    EXPECT_DOUBLE_EQ(dcw.gridSpacing, 2000.0 / 3);
    EXPECT_EQ(dcw.semiMajorAxis, 6378137) << "the ellipsoid stays";

    ViewSpec mesh50;
    InitViewSpec(mesh50);
    Use50mGeometry(mesh50);
    EXPECT_EQ(mesh50.gridSpacing, 50);
    EXPECT_EQ(mesh50.heightShift, 39);
}

TEST(InitViewSpec, WritesEveryDefault) {
    ViewSpec view;
    // Three fields get other values first, so that the checks below show them being overwritten
    // and not merely constructed with their defaults.
    view.horizontalAngle = 1;
    view.gridColumn = 7;
    view.latitudeShift = 5;
    InitViewSpec(view);
    // Latitude, longitude and the datum shifts are held in radians, whereas the view direction,
    // the horizontal angle and the centre elevation are in degrees. The 12-second shift is 12 /
    // 3600 degree, about 0.0000582 radian, added to latitude and taken from longitude.
    EXPECT_DOUBLE_EQ(view.latitude, 35 * kPi / 180);
    EXPECT_DOUBLE_EQ(view.longitude, 138 * kPi / 180);
    EXPECT_EQ(view.height, 2.0f);
    EXPECT_EQ(view.horizontalAngle, 60);
    EXPECT_EQ(view.shadeDepth, 2.0);
    EXPECT_EQ(view.gridColumn, 250);
    EXPECT_EQ(view.gridRow, 0);
    EXPECT_EQ(view.centreElevation, -1.5);
    EXPECT_EQ(view.viewDirection, 90);
    EXPECT_EQ(view.farthestDistance, 150000);
    EXPECT_EQ(view.semiMajorAxis, 6378137);
    EXPECT_EQ(view.eccentricitySquared, 0.006694380002756626);
    EXPECT_EQ(view.refractionCoefficient, 0.133);
    EXPECT_DOUBLE_EQ(view.latitudeShift, 12.0 / 3600 * kPi / 180);
    EXPECT_DOUBLE_EQ(view.longitudeShift, -12.0 / 3600 * kPi / 180);
    EXPECT_EQ(view.gridSpacing, 250);
    EXPECT_EQ(view.heightShift, 39);
}

} // namespace
} // namespace kestal
