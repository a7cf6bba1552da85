// The colour of a terrain sample: ground colours by scene, water, cloud sea and snow, and the haze
// that turns distant terrain toward the sky colour of its picture row.

#include <gtest/gtest.h>

#include <cmath>

#include "render/terrain_colour.h"

namespace kestal {
namespace {

struct Rgb {
    int red, green, blue;
};

// Height and distance are the only values set; the other members keep their defaults, and the
// Landsat test adds its colour itself.
TerrainSample SampleAt(float height, double distance) {
    TerrainSample sample;
    sample.height = height;
    sample.distance = distance;
    return sample;
}

EngineSettings SettingsFor(SceneKind scene, float snowLine = 2900, DrawMode mode = DrawMode::Colour) {
    EngineSettings settings;
    settings.sceneKind = scene;
    settings.snowLine = snowLine;
    settings.drawMode = mode;
    return settings;
}

// Each row gets the same sky colour, so the picture row passed to TerrainColour has no influence
// unless a test changes single rows.
SkyTables PlainSky(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    SkyTables sky;
    sky.red.fill(red);
    sky.green.fill(green);
    sky.blue.fill(blue);
    sky.sunLight = {1.0f, 1.0f, 1.0f};
    return sky;
}

// Flat samples in clear air, so the result is the ground colour itself.
struct GroundCase {
    const char* what;
    SceneKind scene;
    bool landsat, water, lake;
    float height;
    float snowLine;
    Rgb expected;
};

// The cases also fix the order of the rules. Water at 10 m in the snow scene lies above the snow
// line of 1 m and still gets the water colour, so water is decided before snow. A lake at 759 m
// stays water although a sea above 399 m turns into clouds.
constexpr GroundCase groundCases[] = {
    {"sea below 400 m", SceneKind::Auto, false, true, false, 0.0f, 2900, {140, 185, 205}},
    {"a lake quad at any height", SceneKind::Summer, false, false, true, 759.0f, 3900, {140, 185, 205}},
    {"sea level set at 399 m is still water", SceneKind::Auto, false, true, false, 399.0f, 2900, {140, 185, 205}},
    {"sea level above 399 m is a sea of clouds", SceneKind::Auto, false, true, false, 399.5f, 2900, {235, 235, 235}},
    {"photo water", SceneKind::Photo, false, true, false, 10.0f, 3900, {55, 75, 203}},
    {"snow scene water", SceneKind::Snow, false, true, false, 10.0f, 1, {120, 145, 165}},
    {"winter water", SceneKind::Winter, false, false, true, 10.0f, 1400, {120, 145, 165}},
    {"half a metre above the snow line", SceneKind::Auto, false, false, false, 2900.5f, 2900, {210, 210, 210}},
    {"snow scene: all land above 1 m", SceneKind::Snow, false, false, false, 2.0f, 1, {210, 210, 210}},
    // cos(0) = 1: 175 + nearest(1), 114 + nearest(-2), 77 + nearest(-2)
    {"canyon strata at 0 m", SceneKind::Canyon, false, false, false, 0.0f, 32000, {176, 112, 75}},
    // cos(pi) = -1 at 8000 m: 175 + nearest(20 - 1), 114 + nearest(40 + 2), 77 + 42
    {"canyon strata at 8000 m", SceneKind::Canyon, false, false, false, 8000.0f, 32000, {194, 156, 119}},
    // nearest(0 * 44 / 3000 + 44) at 3000 m
    {"photo land at 3000 m", SceneKind::Photo, false, false, false, 3000.0f, 3900, {44, 101, 87}},
    // trunc(47.1), trunc(128), trunc(39.8): the ramps start from these at 0 m
    {"default ramp at 0 m", SceneKind::Auto, false, false, false, 0.0f, 2900, {47, 128, 39}},
    {"spring ramp at 0 m", SceneKind::Spring, false, false, false, 0.0f, 2400, {47, 158, 69}},
};

TEST(TerrainColour, GroundColourByRule) {
    const SkyTables sky = PlainSky(0, 0, 0);
    for (const GroundCase& c : groundCases) {
        // Distance, slope and turbidity are all 0, which leaves out haze and shading.
        EngineSettings settings = SettingsFor(c.scene, c.snowLine);
        TerrainRgb colour =
            TerrainColour(settings, sky, {c.landsat, c.water, c.lake}, SampleAt(c.height, 0), 0.0, 0.0, 100);
        EXPECT_EQ(colour.red, c.expected.red) << c.what;
        EXPECT_EQ(colour.green, c.expected.green) << c.what;
        EXPECT_EQ(colour.blue, c.expected.blue) << c.what;
    }
}

TEST(TerrainColour, SnowLineItselfIsNotSnow) {
    const SkyTables sky = PlainSky(0, 0, 0);
    EngineSettings settings = SettingsFor(SceneKind::Auto, 2900);
    // Snow needs a height above the line: 2900.5 m is snow in the table above, 2900 m is not.
    TerrainRgb at = TerrainColour(settings, sky, GroundKind{}, SampleAt(2900.0f, 0), 0.0, 0.0, 10);
    EXPECT_FALSE(at.red == 210 && at.green == 210 && at.blue == 210);
}

TEST(TerrainColour, LandsatUsesItsOwnColoursEvenForSnowAndWater) {
    const SkyTables sky = PlainSky(0, 0, 0);
    // A snow line of 1 m with a sample at 3000 m would mean snow in the other scenes, and the loop
    // adds water and lake on top; the sample's own colour has to win over both.
    EngineSettings settings = SettingsFor(SceneKind::Landsat, 1);
    TerrainSample sample = SampleAt(3000.0f, 0);
    sample.colour = {12, 34, 56};
    for (bool water : {false, true}) {
        TerrainRgb colour = TerrainColour(settings, sky, {true, water, water}, sample, 0.0, 0.0, 10);
        EXPECT_EQ(colour.red, 12) << "water " << water;
        EXPECT_EQ(colour.green, 34) << "water " << water;
        EXPECT_EQ(colour.blue, 56) << "water " << water;
    }
}

TEST(TerrainColour, MarsHasItsOwnColoursWithoutSky) {
    const SkyTables bright = PlainSky(255, 255, 255);
    EngineSettings settings = SettingsFor(SceneKind::Mars, 32000);
    // With T = 1 the added terms nearest(0.00008), nearest(0.00018), nearest(0.00044) are 0.
    TerrainRgb near = TerrainColour(settings, bright, {false, true, true}, SampleAt(100.0f, 0), 0.0, 1.0, 10);
    EXPECT_EQ(near.red, 172);
    EXPECT_EQ(near.green, 79);
    EXPECT_EQ(near.blue, 55);
    // At 100 km the colour darkens with distance instead of turning toward the (white) sky.
    TerrainRgb far = TerrainColour(settings, bright, GroundKind{}, SampleAt(100.0f, 100000), 0.0, 1.0, 10);
    // The losses of 6, 9 and 13 grow from red to blue, so distant ground turns redder as it
    // darkens.
    EXPECT_EQ(far.red, 172 - 6);
    EXPECT_EQ(far.green, 79 - 9);
    EXPECT_EQ(far.blue, 55 - 13);
}

TEST(TerrainColour, SlopeRisingEastDarkensRedMostBlueLeast) {
    const SkyTables sky = PlainSky(0, 0, 0);
    // At distance 0 nothing fades, even with a turbidity of 1, so the whole difference from the
    // ground colour comes from the slope.
    EngineSettings settings = SettingsFor(SceneKind::Photo, 3900);
    // Photo land at 3000 m is (44, 101, 87); a slope of 10 takes 12, 10 and 8 from it.
    TerrainRgb colour = TerrainColour(settings, sky, GroundKind{}, SampleAt(3000.0f, 0), 10.0, 1.0, 10);
    EXPECT_EQ(colour.red, 44 - 12);
    EXPECT_EQ(colour.green, 101 - 10);
    EXPECT_EQ(colour.blue, 87 - 8);
}

// How far each channel has gone from the ground colour toward the sky colour.
struct HazeFractions {
    double red, green, blue;
};

// Measures the haze without knowing the ground's share. A channel is ground x t + sky x (1 - t),
// so subtracting the result under a black sky from the one under a white sky cancels the ground
// and leaves 255 x (1 - t).
HazeFractions HazeAt(DrawMode mode, double distance, double turbidity) {
    const SkyTables white = PlainSky(255, 255, 255);
    const SkyTables black = PlainSky(0, 0, 0);
    EngineSettings settings = SettingsFor(SceneKind::Photo, 3900, mode);
    TerrainSample sample = SampleAt(3000.0f, distance); // ground (44, 101, 87)
    TerrainRgb toWhite = TerrainColour(settings, white, GroundKind{}, sample, 0.0, turbidity, 10);
    TerrainRgb toBlack = TerrainColour(settings, black, GroundKind{}, sample, 0.0, turbidity, 10);
    // The sky adds 255 (1 - t) on top of the faded ground: the difference of the two is that part.
    return {(toWhite.red - toBlack.red) / 255.0, (toWhite.green - toBlack.green) / 255.0,
            (toWhite.blue - toBlack.blue) / 255.0};
}

TEST(TerrainColour, HazeAtFiftyKilometresTurnsBlueFirst) {
    HazeFractions haze = HazeAt(DrawMode::Colour, 50000, 1.0);
    // The two colours are whole numbers, so their difference can be off by one step of 255; the
    // tolerance is just above that. The exponents 0.2, 0.6 and 1.0 give fractions of about 0.18,
    // 0.45 and 0.63.
    EXPECT_NEAR(haze.red, 1 - std::exp(-0.2), 1.01 / 255);
    EXPECT_NEAR(haze.green, 1 - std::exp(-0.6), 1.01 / 255);
    EXPECT_NEAR(haze.blue, 1 - std::exp(-1.0), 1.01 / 255);
}

TEST(TerrainColour, ClearAirNeverMixesInTheSky) {
    // Zero and negative turbidity both mean clear air. At 400 km even a faint haze would show, so
    // the fractions must be exactly 0.
    for (double turbidity : {0.0, -1.0}) {
        HazeFractions haze = HazeAt(DrawMode::Colour, 400000, turbidity);
        EXPECT_EQ(haze.red, 0) << "T " << turbidity;
        EXPECT_EQ(haze.green, 0) << "T " << turbidity;
        EXPECT_EQ(haze.blue, 0) << "T " << turbidity;
    }
}

TEST(TerrainColour, InfraredKeepsMoreGreenAtDistance) {
    HazeFractions colour = HazeAt(DrawMode::Colour, 50000, 1.0);
    // Infrared changes the green exponent from 0.6 to 0.1, about 0.10 of sky in place of 0.45.
    // Green is the plane that an infrared picture is written from, so this is what makes its
    // distant terrain clearer. Red and blue go through the same sums as in colour and can be
    // compared exactly.
    HazeFractions infrared = HazeAt(DrawMode::Infrared, 50000, 1.0);
    EXPECT_NEAR(infrared.green, 1 - std::exp(-0.1), 1.01 / 255);
    EXPECT_LT(infrared.green, colour.green);
    EXPECT_EQ(infrared.red, colour.red);
    EXPECT_EQ(infrared.blue, colour.blue);
}

TEST(TerrainColour, PictureRowsBeyondTheTableUseTheTopRow) {
    SkyTables sky = PlainSky(0, 0, 0);
    // Row 649 is the top row of the largest picture, 650 rows high. It alone gets a bright sky, so
    // a result that matches it must have read that entry.
    sky.red[649] = 250;
    sky.green[649] = 250;
    sky.blue[649] = 250;
    EngineSettings settings = SettingsFor(SceneKind::Photo, 3900);
    // At 80 km the haze is strong enough for the sky of the row to show in the colour.
    TerrainSample sample = SampleAt(3000.0f, 80000);
    auto at = [&](int row) { return TerrainColour(settings, sky, GroundKind{}, sample, 0.0, 1.0, row); };
    // Row 700 is held at 649 and row -5 at 0, so a row outside the table never reads beyond its
    // ends.
    TerrainRgb top = at(649), beyond = at(700), lower = at(600), below = at(-5), bottom = at(0);
    EXPECT_EQ(beyond.blue, top.blue);
    EXPECT_EQ(beyond.green, top.green);
    // Shows that the bright row really has an effect; without it the two equalities above would
    // also hold if the row were ignored.
    EXPECT_GT(top.blue, lower.blue);
    EXPECT_EQ(below.blue, bottom.blue);
}

} // namespace
} // namespace kestal
