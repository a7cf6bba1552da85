// The sky set-up: rows painted by mode, turbidity and hour, the sky tables and the sun's light.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>

#include "core/angles.h"
#include "core/engine_state.h"
#include "sky/sky_light.h"
#include "sky/sky_positions.h"
#include "sky/sky_setup.h"

namespace kestal {
namespace {

// Multiplying by this turns degrees into radians and dividing turns them back. The view needs
// both: its latitude and longitude are stored in radians, its centreElevation and
// passReferenceDirection in degrees.
constexpr double kDegree = kPi / 180;

// An engine ready for the sky set-up: a view at sea level looking at the horizon, every row of
// the picture allocated. Vs is small so that the top rows look past the zenith.
struct SkyEngine {
    Engine engine;
    // With the default sizes the last row lies 49 rows above the middle one, 49 / 20 = 2.45
    // radians at Vs rows per radian, well beyond the 1.57 of the zenith. Hs and Vs get the same
    // value, so a degree is as wide as it is high.
    explicit SkyEngine(DrawMode mode, double turbidity, int width = 40, int height = 100, double vs = 20) {
        engine.view = std::make_unique<ViewSpec>();
        ViewSpec& view = *engine.view;
        view.height = 0;
        view.centreElevation = 0;
        view.viewDirection = 90;
        view.passReferenceDirection = 0;
        EngineSettings& settings = engine.settings;
        settings.W = width;
        settings.H = height;
        settings.Hs = vs;
        settings.Vs = vs;
        settings.turbidity = turbidity;
        settings.drawMode = mode;
        settings.sourceKind = SourceKind::Gsi;
        // With 0 the rows are painted without regard to date and time; TimedSky sets 1 after this
        // constructor has run.
        settings.sunOption = 0;
        settings.dayNumber = 0;
        // Each plane gets its own fill value (blue 1, green 2, red 3), so a test can tell which
        // planes were left alone. The rows are filled to their whole allocated length, not just to
        // W, so that columns beyond the width can be checked too.
        for (int y = 0; y < height; ++y) {
            engine.picture.blue[y].assign(kPlaneRowBytes, 1);
            engine.picture.green[y].assign(kPlaneRowBytes, 2);
            engine.picture.red[y].assign(kPlaneRowBytes, 3);
        }
    }
    // The row whose line of sight is horizontal and one that looks at (or past) the zenith.
    int HorizontalRow() const { return engine.settings.H / 2; }
    // Rows are numbered upward, so the last one is the top of the picture.
    int ZenithRow() const { return engine.settings.H - 1; }

    // The planes are indexed by row first, then column, and the result is in the order red, green,
    // blue, as in Table and in the expected colours.
    std::array<int, 3> Pixel(int x, int y) const {
        return {engine.picture.red[y][x], engine.picture.green[y][x], engine.picture.blue[y][x]};
    }
    // The colour that SetUpSky recorded for the whole row, which can differ from single pixels
    // where the sun's glow, a disc or a star was painted over it.
    std::array<int, 3> Table(int y) const { return {engine.sky.red[y], engine.sky.green[y], engine.sky.blue[y]}; }
};

// Colours are compared as text so that a failed check prints the three values readably, for
// example "(16, 47, 73)".
std::string Show(const std::array<int, 3>& rgb) {
    return "(" + std::to_string(rgb[0]) + ", " + std::to_string(rgb[1]) + ", " + std::to_string(rgb[2]) + ")";
}

// The day number of the first moment after start (days) at which the sun's altitude, seen from the
// view, satisfies want; steps of one minute.
template <typename Want> double FindMoment(const ViewSpec& view, double start, Want want) {
    // 60 days of 1440 minutes: long enough to hold a full cycle of the moon's phases, so
    // conditions on the moon's age can be met as well.
    for (int minute = 0; minute < 60 * 24 * 60; ++minute) {
        // Computed from start each time instead of adding up steps, so that rounding errors do not
        // accumulate over the 86400 minutes.
        const double day = start + minute / 1440.0;
        ObserverTime observer;
        SetObserverLongitude(observer, view.longitude);
        SetObserverLatitude(observer, view.latitude);
        // The observer's longitude and latitude are set before this call, and the same observer
        // then serves both conversions. The result less the series epoch is the time argument of
        // SunPosition, MoonPosition and MoonAgeOf.
        const double t = SiderealTime(observer, view.longitude, day) - kSeriesEpochMjd;
        const HorizontalPosition sun = EquatorialToHorizontal(observer, SunPosition(t), false, view.height);
        const HorizontalPosition moon = EquatorialToHorizontal(observer, MoonPosition(t), true, view.height);
        if (want(sun, moon, MoonAgeOf(t))) return day;
    }
    // This marks the test as failed but lets it run on from start; a fatal assertion cannot be
    // used in a function that returns a value.
    ADD_FAILURE() << "no such moment found";
    return start;
}

// In radians, north and east positive. It has to be called before FindMoment, which reads the
// place from the view.
void UseTokyo(ViewSpec& view) {
    view.latitude = 35.68 * kDegree;
    view.longitude = 139.77 * kDegree;
}

// ---------------------------------------------------------------------------------------------
// Rows without a time option.

struct RowCase {
    DrawMode mode;
    double turbidity;
    bool zenith;               // the zenith row, else the horizontal row
    std::array<int, 3> colour; // red, green, blue; monochrome rows give green only
    const char* what;
};

// The plain skies scale with the negated turbidity: -1 gives (16, 36, 88), -2 twice that, and 0,
// read as -4, gives 64, 144 and 352, of which the last is held at 230.
constexpr RowCase kRowCases[] = {
    {DrawMode::Colour, 1, false, {170, 222, 211}, "colour, horizontal line of sight"},
    {DrawMode::Colour, 1, true, {16, 47, 73}, "colour, zenith"},
    {DrawMode::Sketch, 1, false, {170, 222, 211}, "sketch paints the colour sky"},
    {DrawMode::Colour, -1, false, {16, 36, 88}, "clear view, horizontal"},
    {DrawMode::Colour, -1, true, {16, 36, 88}, "clear view, zenith: a plain sky"},
    {DrawMode::Colour, -2, false, {32, 72, 176}, "clear view at -2"},
    {DrawMode::Colour, 0.5, false, {8, 8, 8}, "below 0.999 and above 0: too dark, held at 8"},
    {DrawMode::Colour, 0, true, {64, 144, 230}, "0 is read as -4"},
};

TEST(SetUpSky, PaintsTheRowsOfTheColourFamily) {
    for (const RowCase& c : kRowCases) {
        // A fresh engine for each case, because SetUpSky writes into the planes, the tables and
        // the light, and would otherwise leave values of the case before.
        SkyEngine sky(c.mode, c.turbidity);
        SetUpSky(sky.engine);
        const int y = c.zenith ? sky.ZenithRow() : sky.HorizontalRow();
        EXPECT_EQ(Show(sky.Table(y)), Show(c.colour)) << c.what;
        for (int x : {0, sky.engine.settings.W - 1}) {
            EXPECT_EQ(Show(sky.Pixel(x, y)), Show(c.colour)) << c.what << ", column " << x;
        }
        // Column W is the first one outside the picture and must still hold the blue fill value 1
        // of the fixture.
        EXPECT_EQ(sky.engine.picture.blue[y][sky.engine.settings.W], 1) << c.what << ": beyond the width";
    }
}

// Like RowCase, but with a single value, expected both in the green table and in the green plane.
struct GreyCase {
    DrawMode mode;
    double turbidity;
    bool zenith;
    int grey;
    const char* what;
};

// The plain greys scale in the same way: monochrome 88 and infrared 16 for each unit below 0, so
// -4 gives 352, held at 230, and 64. Unlike the colour rows, which stay dark at 0.5, these modes
// read 0.5 as -4.
constexpr GreyCase kGreyCases[] = {
    {DrawMode::Monochrome, 1, false, 128, "monochrome, horizontal line of sight"},
    {DrawMode::Monochrome, 0.5, false, 230, "0.5 is read as -4: 352 held at 230"},
    {DrawMode::Monochrome, -1, true, 88, "clear view"},
    {DrawMode::Infrared, -1, true, 16, "infrared clear view uses -16"},
    {DrawMode::Infrared, 0.5, false, 64, "infrared 0.5 is read as -4"},
};

TEST(SetUpSky, PaintsOneGreyPerRowInTheGreenPlane) {
    for (const GreyCase& c : kGreyCases) {
        SkyEngine sky(c.mode, c.turbidity);
        SetUpSky(sky.engine);
        const int y = c.zenith ? sky.ZenithRow() : sky.HorizontalRow();
        EXPECT_EQ(sky.engine.sky.green[y], c.grey) << c.what;
        EXPECT_EQ(sky.engine.picture.green[y][0], c.grey) << c.what;
        EXPECT_EQ(sky.engine.picture.blue[y][0], 1) << c.what << ": blue plane untouched";
        EXPECT_EQ(sky.engine.picture.red[y][0], 3) << c.what << ": red plane untouched";
    }
}

TEST(SetUpSky, LightsTheTerrainByTheColourMode) {
    struct Case {
        DrawMode mode;
        double turbidity;
        std::array<float, 3> light; // red, green, blue
        // A tolerance of 0, as for line drawing, demands the exact value.
        float tolerance;
        const char* what;
    };
    constexpr Case cases[] = {
        {DrawMode::Colour, 1, {0.98f, 0.94f, 0.91f}, 0.006f, "day light through clear air"},
        {DrawMode::Monochrome, 1, {0.98f, 0.94f, 0.91f}, 0.006f, "monochrome also"},
        {DrawMode::Dawn, 1, {0.53f, 0.15f, 0.04f}, 0.006f, "dawn light"},
        // The clear view's red coefficient is -0.004: its light comes out above 1.
        {DrawMode::Colour, -1, {1.0203f, 0.98f, 0.94f}, 0.006f, "clear view"},
        {DrawMode::LineDrawing, 1, {1, 1, 1}, 0, "line drawing keeps 1"},
    };
    for (const Case& c : cases) {
        SkyEngine sky(c.mode, c.turbidity);
        SetUpSky(sky.engine);
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(sky.engine.sky.sunLight[channel], c.light[channel], c.tolerance)
                << c.what << ", channel " << channel;
        }
    }
}

TEST(SetUpSky, LineDrawingAndTheEmptySceneTouchOnlyTheirPlanes) {
    {
        SkyEngine sky(DrawMode::LineDrawing, 1);
        // 77 is only a marker: if it is still there afterwards, SetUpSky wrote no table entry for
        // the row.
        sky.engine.sky.green.fill(77);
        SetUpSky(sky.engine);
        for (int y : {0, 50, 99}) {
            // Red 3 and green 2 are the fixture's fill values, so only the blue plane has been
            // painted, with 255.
            EXPECT_EQ(Show(sky.Pixel(0, y)), Show({3, 2, 255})) << "row " << y;
            EXPECT_EQ(Show(sky.Pixel(39, y)), Show({3, 2, 255})) << "row " << y;
            EXPECT_EQ(sky.engine.picture.blue[y][40], 1) << "beyond the width";
            EXPECT_EQ(sky.engine.sky.green[y], 77) << "no sky table entry";
        }
    }
    {
        SkyEngine sky(DrawMode::Colour, 1);
        sky.engine.settings.sourceKind = SourceKind::NoTerrain;
        sky.engine.sky.red.fill(77);
        SetUpSky(sky.engine);
        for (int y : {0, 50, 99}) {
            // Here all three planes are overwritten with 0, in contrast to line drawing.
            EXPECT_EQ(Show(sky.Pixel(20, y)), Show({0, 0, 0})) << "row " << y;
            EXPECT_EQ(sky.engine.sky.red[y], 77) << "no sky table entry";
        }
    }
}

TEST(SetUpSky, KeepsGreyRowsBelow8AndRaisesColourRows) {
    // High above the air the zenith is nearly black: the grey rows keep values below 8, the colour
    // rows do not go below 8.
    bool foundDarkGrey = false;
    // Climbs in steps of 250 and stops at the first height with a suitable grey. These heights are
    // exact in a float, so the loop gathers no rounding error.
    for (float height = 10000; height <= 40000 && !foundDarkGrey; height += 250) {
        SkyEngine grey(DrawMode::Monochrome, 1);
        grey.engine.view->height = height;
        SetUpSky(grey.engine);
        const int value = grey.engine.sky.green[grey.ZenithRow()];
        // A grey in this range lies below the floor of the colour rows, so drawing the same height
        // in colour shows whether the floor is applied.
        if (value >= 1 && value <= 7) {
            foundDarkGrey = true;
            SkyEngine colour(DrawMode::Colour, 1);
            colour.engine.view->height = height;
            SetUpSky(colour.engine);
            for (int channel : colour.Table(colour.ZenithRow())) EXPECT_GE(channel, 8) << height;
        }
    }
    // Without this check the test would pass without having compared anything if no height gave
    // such a grey.
    EXPECT_TRUE(foundDarkGrey) << "no grey zenith between 1 and 7 at any height";
}

TEST(SetUpSky, ServesTheConsoleBeforeEveryRow) {
    class CountingConsole : public EngineConsole {
    public:
        int keyChecks = 0, keysRead = 0, line12 = 0;
        void Clear() override {}
        void Write(std::string_view) override {}
        void EndLine() override {}
        void GoTo(int x, int y) override { line12 += (x == 1 && y == 12) ? 1 : 0; }
        // Reports a waiting key on every tenth call, so 100 rows lead to 100 checks and 10 reads.
        bool KeyPressed() override { return ++keyChecks % 10 == 0; }
        int ReadKey() override { return ++keysRead; }
        std::string ReadLine() override { return {}; }
        void Close() override {}
    };
    for (DrawMode mode : {DrawMode::Colour, DrawMode::Monochrome}) {
        // Declared before the engine, which keeps only a pointer to it, so that it is destroyed
        // after the engine.
        CountingConsole console;
        SkyEngine sky(mode, 1);
        sky.engine.console = &console;
        SetUpSky(sky.engine);
        EXPECT_EQ(console.keyChecks, 100);
        EXPECT_EQ(console.keysRead, 10) << "a waiting key is read";
        EXPECT_EQ(console.line12, 100);
    }
}

// ---------------------------------------------------------------------------------------------
// Rows for a date and time.

// A Tokyo view for the first moment after 2000-06-01 at which want(sun, moon, age) holds,
// looking toward the sun (or the moon) so that it stands in the picture.
struct TimedSky : SkyEngine {
    // Both places at the chosen moment, in radians.
    HorizontalPosition sun, moon;
    // The scale 320 / (40 * kDegree) is about 458 pixels per radian, so the 320 columns span 40
    // degrees and the 200 rows 25 degrees.
    template <typename Want>
    TimedSky(DrawMode mode, double turbidity, bool faceMoon, Want want)
        : SkyEngine(mode, turbidity, 320, 200, 320 / (40 * kDegree)) {
        ViewSpec& view = *engine.view;
        UseTokyo(view);
        engine.settings.sunOption = 1;
        // Day 0 is 2000-01-01, and the first five months of that leap year have 31 + 29 + 31 + 30
        // + 31 = 152 days.
        engine.settings.dayNumber = FindMoment(view, 152, want);
        ObserverTime observer;
        SetObserverLongitude(observer, view.longitude);
        SetObserverLatitude(observer, view.latitude);
        // FindMoment returns only the day, so the positions are worked out again here in the same
        // way.
        const double t = SiderealTime(observer, view.longitude, engine.settings.dayNumber) - kSeriesEpochMjd;
        sun = EquatorialToHorizontal(observer, SunPosition(t), false, view.height);
        moon = EquatorialToHorizontal(observer, MoonPosition(t), true, view.height);
        const HorizontalPosition& faced = faceMoon ? moon : sun;
        // Turning the view to the body puts it at column W / 2 and row H / 2, which the tests
        // below rely on.
        view.passReferenceDirection = faced.azimuth / kDegree;
        view.centreElevation = faced.altitude / kDegree;
    }
    // The remainder brings the difference into -pi to pi, so that a view near north is not thrown
    // off by a whole turn: azimuth 359 degrees seen from direction 1 gives -2 degrees, about -16
    // pixels, and column 144. The result is not limited to the picture.
    int Column(double azimuth) const {
        return static_cast<int>(std::lround(
            (std::remainder(azimuth - engine.view->passReferenceDirection * kDegree, 2 * kPi)) * engine.settings.Hs +
            engine.settings.W / 2.0));
    }
};

TEST(SetUpSky, DarkNightIsBlackAndGivesNoLight) {
    TimedSky sky(DrawMode::Colour, 1, false, [](const HorizontalPosition& sun, const HorizontalPosition& moon, double) {
        return sun.altitude < -10 * kDegree && moon.altitude < -3 * kDegree;
    });
    SetUpSky(sky.engine);
    // The rows stop at the colour floor of 8, while the light on the terrain goes down to exactly
    // 0.
    for (int y = 0; y < sky.engine.settings.H; ++y) EXPECT_EQ(Show(sky.Table(y)), Show({8, 8, 8})) << y;
    EXPECT_EQ(sky.engine.sky.sunLight, (std::array<float, 3>{0, 0, 0}));
}

TEST(SetUpSky, LowSunBlendsDawnAndDayAndBrightensTowardTheSun) {
    // The sun climbs by roughly 0.2 degrees a minute here, so the one-minute steps can jump over
    // this narrow band on one day and the search then goes on to a later pass.
    TimedSky sky(DrawMode::Colour, 1, false, [](const HorizontalPosition& sun, const HorizontalPosition&, double) {
        return sun.altitude > 3 * kDegree && sun.altitude < 3.1 * kDegree;
    });
    SkyEngine day(DrawMode::Colour, 1, 320, 200, sky.engine.settings.Vs);
    SkyEngine dawn(DrawMode::Dawn, 1, 320, 200, sky.engine.settings.Vs);
    // The two reference skies keep sunOption 0 and so paint pure day and pure dawn rows. The
    // contents of the view are copied, not the pointer, so each engine still owns its own.
    for (SkyEngine* other : {&day, &dawn}) {
        *other->engine.view = *sky.engine.view;
        other->engine.settings.dayNumber = sky.engine.settings.dayNumber;
    }
    SetUpSky(sky.engine);
    SetUpSky(day.engine);
    SetUpSky(dawn.engine);
    const int sunColumn = sky.Column(sky.sun.azimuth);
    // The edge farther from the sun; with the sun at column 160 this is column 0.
    const int awayColumn = sunColumn < 160 ? 319 : 0;
    bool brighter = false;
    for (int y = 0; y < 200; ++y) {
        const std::array<int, 3> blended = sky.Table(y), dayRow = day.Table(y), dawnRow = dawn.Table(y);
        for (int c = 0; c < 3; ++c) {
            // One unit of slack on either side allows for rounding in the blended value.
            EXPECT_GE(blended[c], std::min(dayRow[c], dawnRow[c]) - 1) << "row " << y;
            EXPECT_LE(blended[c], std::max(dayRow[c], dawnRow[c]) + 1) << "row " << y;
            // The table holds the row's colour without the glow, so a pixel near the sun may equal
            // it but not fall below it.
            EXPECT_GE(sky.Pixel(sunColumn + 3, y)[c], blended[c]) << "row " << y << ": toward the sun";
            brighter = brighter || sky.Pixel(sunColumn + 3, y)[c] > sky.Pixel(awayColumn, y)[c];
        }
    }
    EXPECT_TRUE(brighter) << "dots toward the sun are brighter than away from it";
    // The sun's disc centres on the picture's centre, where the view was turned.
    int sumX = 0, sumY = 0, dots = 0;
    const std::array<float, 3>& light = sky.engine.sky.sunLight;
    // The disc's colour runs from 128 without light to 255 at full light. It is rounded here to
    // whole numbers because the search below looks for exact matches.
    const std::array<int, 3> sunColour{static_cast<int>(std::nearbyint(127 * light[0])) + 128,
                                       static_cast<int>(std::nearbyint(127 * light[1])) + 128,
                                       static_cast<int>(std::nearbyint(127 * light[2])) + 128};
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (sky.Pixel(x, y) != sunColour) continue;
            sumX += x;
            sumY += y;
            ++dots;
        }
    }
    // Stops the test here if nothing matched, since the averages below divide by dots.
    ASSERT_GT(dots, 0) << "the sun disc is painted";
    EXPECT_NEAR(static_cast<double>(sumX) / dots, 160, 1.0);
    EXPECT_NEAR(static_cast<double>(sumY) / dots, 100, 1.0);
}

TEST(SetUpSky, MoonlitNightIsGreyAndShowsTheMoonAndStars) {
    // Full moon, to within a day of half the synodic month, high in a fully dark sky; the view is
    // turned to the moon instead of the sun.
    TimedSky sky(DrawMode::Colour, 1, true,
                 [](const HorizontalPosition& sun, const HorizontalPosition& moon, double age) {
                     return sun.altitude < -15 * kDegree && moon.altitude > 30 * kDegree &&
                            std::abs(age - kHalfSynodicMonth) < 1;
                 });
    SetUpSky(sky.engine);
    // Taken from row 0 and then required of every row, since the moonlit sky has one grey from
    // bottom to top. Being above 8 shows that the moonlight lifts it over the floor.
    const int grey = sky.engine.sky.red[0];
    EXPECT_GT(grey, 8);
    for (int y = 0; y < 200; ++y) EXPECT_EQ(Show(sky.Table(y)), Show({grey, grey, grey})) << y;
    // The terrain's light is the same grey as a fraction of 255, equal in all three channels.
    for (float light : sky.engine.sky.sunLight) EXPECT_NEAR(light * 255, grey, 1e-3);
    EXPECT_TRUE(sky.Pixel(160, 100) == (std::array<int, 3>{235, 235, 225})) << "the full moon at the centre";
    int dots = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const std::array<int, 3> p = sky.Pixel(x, y);
            // Whatever is neither sky grey nor the moon's colour counts as a star dot, so a moon
            // painted in further shades would also push the count toward the upper limit.
            if (p != std::array<int, 3>{grey, grey, grey} && p != std::array<int, 3>{235, 235, 225}) ++dots;
        }
    }
    EXPECT_GT(dots, 0) << "stars in a 40-degree picture";
    EXPECT_LT(dots, 107);
}

TEST(SetUpSky, PlainSkyWithATimeTurnsTheModeToColourByDayAndDawnOtherwise) {
    struct Case {
        DrawMode mode;
        bool day;
        DrawMode after;
        const char* what;
    };
    constexpr Case cases[] = {
        {DrawMode::Sketch, true, DrawMode::Colour, "sketch by day is drawn in colour"},
        {DrawMode::Colour, false, DrawMode::Dawn, "colour in the twilight becomes dawn"},
        {DrawMode::Monochrome, true, DrawMode::Monochrome, "monochrome keeps its mode"},
    };
    for (const Case& c : cases) {
        // The lambda refers to the loop's case, which is fine because the constructor uses it at
        // once and does not store it.
        TimedSky sky(c.mode, -1, false, [&](const HorizontalPosition& sun, const HorizontalPosition&, double) {
            // The conditional binds more loosely than &&, so both twilight limits, -5 and -1
            // degrees, belong to the second branch.
            return c.day ? sun.altitude > 30 * kDegree : sun.altitude < -1 * kDegree && sun.altitude > -5 * kDegree;
        });
        SetUpSky(sky.engine);
        // SetUpSky changes the engine's own settings, so a second call on the same engine would
        // start from the new mode.
        EXPECT_EQ(sky.engine.settings.drawMode, c.after) << c.what;
    }
}

} // namespace
} // namespace kestal
