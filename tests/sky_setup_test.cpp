// The sky set-up: rows painted by mode, turbidity and hour, the sky tables and the sun's light.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>

#include "engine/engine_state.h"
#include "sky/sky_light.h"
#include "sky/sky_positions.h"
#include "sky/sky_setup.h"

namespace kestal {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180;

// An engine ready for the sky set-up: a view at sea level looking at the horizon, every row of
// the picture allocated. Vs is small so that the top rows look past the zenith.
struct SkyEngine {
    Engine engine;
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
        settings.sunOption = 0;
        settings.dayNumber = 0;
        for (int y = 0; y < height; ++y) {
            engine.picture.blue[y].assign(kPlaneRowBytes, 1);
            engine.picture.green[y].assign(kPlaneRowBytes, 2);
            engine.picture.red[y].assign(kPlaneRowBytes, 3);
        }
    }
    // The row whose line of sight is horizontal and one that looks at (or past) the zenith.
    int HorizontalRow() const { return engine.settings.H / 2; }
    int ZenithRow() const { return engine.settings.H - 1; }

    std::array<int, 3> Pixel(int x, int y) const {
        return {engine.picture.red[y][x], engine.picture.green[y][x], engine.picture.blue[y][x]};
    }
    std::array<int, 3> Table(int y) const { return {engine.sky.red[y], engine.sky.green[y], engine.sky.blue[y]}; }
};

std::string Show(const std::array<int, 3>& rgb) {
    return "(" + std::to_string(rgb[0]) + ", " + std::to_string(rgb[1]) + ", " + std::to_string(rgb[2]) + ")";
}

// The day number of the first moment after start (days) at which the sun's altitude, seen from the
// view, satisfies want; steps of one minute.
template <typename Want>
double FindMoment(const ViewSpec& view, double start, Want want) {
    for (int minute = 0; minute < 60 * 24 * 60; ++minute) {
        const double day = start + minute / 1440.0;
        ObserverTime observer;
        SetObserverLongitude(observer, view.longitude);
        SetObserverLatitude(observer, view.latitude);
        const double t = SiderealTime(observer, view.longitude, day) - kSeriesEpochMjd;
        const HorizontalPosition sun = EquatorialToHorizontal(observer, SunPosition(t), false, view.height);
        const HorizontalPosition moon = EquatorialToHorizontal(observer, MoonPosition(t), true, view.height);
        if (want(sun, moon, MoonAgeOf(t))) return day;
    }
    ADD_FAILURE() << "no such moment found";
    return start;
}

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
        SkyEngine sky(c.mode, c.turbidity);
        SetUpSky(sky.engine);
        const int y = c.zenith ? sky.ZenithRow() : sky.HorizontalRow();
        EXPECT_EQ(Show(sky.Table(y)), Show(c.colour)) << c.what;
        for (int x : {0, sky.engine.settings.W - 1}) {
            EXPECT_EQ(Show(sky.Pixel(x, y)), Show(c.colour)) << c.what << ", column " << x;
        }
        EXPECT_EQ(sky.engine.picture.blue[y][sky.engine.settings.W], 1) << c.what << ": beyond the width";
    }
}

struct GreyCase {
    DrawMode mode;
    double turbidity;
    bool zenith;
    int grey;
    const char* what;
};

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

} // namespace
} // namespace kestal
