// Sun, moon, planets and stars painted into the sky.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>

#include "core/angles.h"
#include "core/engine_state.h"
#include "sky/sky_light.h"
#include "sky/sky_objects.h"

namespace kestal {
namespace {

constexpr double kDegree = kPi / 180;

// A picture of the given size with every pixel (red, green, blue) = sky.
struct Canvas {
    ImagePlanes picture;
    SkyFrame frame;
    Canvas(int width, int height, double scale, std::array<std::uint8_t, 3> sky = {20, 30, 40}) {
        frame.W = width;
        frame.H = height;
        frame.Hs = scale;
        frame.Vs = scale;
        frame.e0 = 0;
        frame.a0 = kPi; // looking south
        for (int y = 0; y < height; ++y) {
            picture.red[y].assign(kPlaneRowBytes, sky[0]);
            picture.green[y].assign(kPlaneRowBytes, sky[1]);
            picture.blue[y].assign(kPlaneRowBytes, sky[2]);
        }
    }
    std::array<int, 3> Pixel(int x, int y) const {
        return {picture.red[y][x], picture.green[y][x], picture.blue[y][x]};
    }
    bool Is(int x, int y, std::array<int, 3> rgb) const { return Pixel(x, y) == rgb; }
};

// Horizontal position of a point of the picture frame: degrees right of and above its centre.
HorizontalPosition At(const SkyFrame& frame, double right, double up) {
    return {frame.a0 + right * kDegree, frame.e0 + up * kDegree};
}

// Sky objects with the sun and moon placed; the sun high behind the viewer unless placed.
SkyObjectsInput Objects(const SkyFrame& frame) {
    SkyObjectsInput input;
    input.sun = {frame.a0 + kPi, 40 * kDegree};
    input.moon = {frame.a0 + kPi, -40 * kDegree};
    return input;
}

TEST(ProjectSkyObject, PlacesByBearingAndAltitude) {
    struct Case {
        double a0;                // degrees
        double azimuth, altitude; // degrees
        std::optional<std::array<int, 2>> dot;
        const char* what;
    };
    // 100 x 50 dots at 10 dots a degree (572.96 dots per radian), centre elevation 0.
    const Case cases[] = {
        {180, 180, 0, std::array{50, 25}, "centre"},
        {180, 182, 1, std::array{70, 35}, "right and up"},
        {358, 2, 0, std::array{90, 25}, "across north: 4 degrees right"},
        {2, 358, 0, std::array{10, 25}, "across north the other way: 4 degrees left"},
        {180, 175, 0, std::nullopt, "on the first column"},
        {180, 175.1, 0, std::array{1, 25}, "on the second column"},
        {180, 185, 0, std::nullopt, "on column W"},
        {180, 180, -2.5, std::nullopt, "on the bottom row"},
        {180, 180, 2.5, std::nullopt, "on row H"},
        {180, 0, 0, std::nullopt, "behind the viewer"},
    };
    for (const Case& c : cases) {
        SkyFrame frame;
        frame.W = 100;
        frame.H = 50;
        frame.Hs = frame.Vs = 10 / kDegree;
        frame.a0 = c.a0 * kDegree;
        const std::optional<PictureDot> dot = ProjectSkyObject(frame, {c.azimuth * kDegree, c.altitude * kDegree});
        ASSERT_EQ(dot.has_value(), c.dot.has_value()) << c.what;
        if (dot) {
            EXPECT_EQ(dot->x, (*c.dot)[0]) << c.what;
            EXPECT_EQ(dot->y, (*c.dot)[1]) << c.what;
        }
    }
}

TEST(StarDotBrightness, FollowsTheMagnitude) {
    struct Case {
        double magnitude;
        int brightness;
        const char* what;
    };
    constexpr Case cases[] = {
        {-1.46, 199, "the brightest star"},
        {2.49, 120, "the faintest of the ordered stars"},
        {6, 50, "magnitude 6"},
        {13, -90, "too faint: negative"},
    };
    for (const Case& c : cases) EXPECT_EQ(StarDotBrightness(c.magnitude), c.brightness) << c.what;
}

TEST(PaintStarDot, BrightensTowardTheDotByTheDarknessOfTheSky) {
    struct Case {
        std::array<std::uint8_t, 3> sky; // red, green, blue
        double magnitude;
        std::array<int, 3> result;
        const char* what;
    };
    constexpr Case cases[] = {
        // bg = 40, b / 2 = 99.5: each channel moves (255 - 40) / 128 of the way toward 99.5.
        {{20, 30, 40}, -1.46, {154, 147, 140}, "dark blue sky"},
        // bg = 8, b / 2 = 60: 8 + 52 x 247 / 128.
        {{8, 8, 8}, 2.49, {108, 108, 108}, "night sky"},
        {{20, 30, 100}, 2.49, {20, 30, 100}, "blue outshines the dot"},
        {{100, 30, 20}, 2.49, {100, 30, 20}, "red outshines the dot"},
        {{8, 40, 8}, 2.49, {108, 79, 108}, "green moves too but does not count"},
        {{8, 8, 8}, 13, {8, 8, 8}, "too faint"},
        // 200 + (60 - 200) x 245 / 128 would be -68 and wrap round to a bright byte.
        {{10, 200, 10}, 2.49, {106, 0, 106}, "green far above the dot is held at 0"},
    };
    for (const Case& c : cases) {
        Canvas canvas(10, 10, 100, c.sky);
        PaintStarDot(canvas.picture, 4, 5, c.magnitude);
        const std::array<int, 3> expected = c.result;
        EXPECT_EQ(canvas.Pixel(4, 5), expected) << c.what;
        EXPECT_TRUE(canvas.Is(5, 5, {c.sky[0], c.sky[1], c.sky[2]})) << c.what << ": only one dot";
    }
}

int CountPixels(const Canvas& canvas, std::array<int, 3> rgb) {
    int count = 0;
    for (int y = 0; y < canvas.frame.H; ++y) {
        for (int x = 0; x < canvas.frame.W; ++x) count += canvas.Is(x, y, rgb) ? 1 : 0;
    }
    return count;
}

TEST(PaintSkyObjects, PaintsTheSunDiscInTheColourOfItsLight) {
    struct Case {
        std::array<float, 3> light; // red, green, blue
        std::array<int, 3> colour;
        const char* what;
    };
    constexpr Case cases[] = {
        {{1, 1, 1}, {255, 255, 255}, "full light"},
        {{0.5f, 0.25f, 0}, {192, 160, 128}, "127 x light + 128, a half to even"},
        {{1.3f, 1.02f, 1}, {255, 255, 255}, "light above 1 is held at 255"},
        // 127 x 0x1.a3468ep-5 is 6.50000021 (7), 127 x 0x1.83060cp-7 is 1.49999999 (1); each
        // product rounded to single precision would be a half and go to the even neighbour.
        {{0x1.a3468ep-5f, 0x1.83060cp-7f, 0}, {135, 129, 128}, "the product is not rounded to single precision"},
    };
    for (const Case& c : cases) {
        // 10 dots a degree: the disc's radius is 2.5 dots, so 21 dots lie strictly inside it.
        Canvas canvas(100, 60, 10 / kDegree);
        SkyObjectsInput input = Objects(canvas.frame);
        input.sun = At(canvas.frame, 0, 0);
        PaintSkyObjects(canvas.picture, c.light, canvas.frame, input);
        EXPECT_EQ(CountPixels(canvas, c.colour), 21) << c.what;
        EXPECT_TRUE(canvas.Is(50, 30, c.colour)) << c.what;
        EXPECT_TRUE(canvas.Is(52, 31, c.colour)) << c.what;
        EXPECT_FALSE(canvas.Is(52, 32, c.colour)) << c.what << ": the corner is outside";
        EXPECT_TRUE(canvas.Is(53, 30, {20, 30, 40})) << c.what;
    }
}

TEST(PaintSkyObjects, PaintsTheSunFromTwoDegreesBelowTheHorizon) {
    struct Case {
        double altitude; // degrees, the centre of the picture being at 0
        int dots;
        const char* what;
    };
    constexpr Case cases[] = {
        {-1.9, 21, "just above -2 degrees"},
        {-2.0, 0, "at -2 degrees"},
        {-2.5, 0, "lower"},
    };
    for (const Case& c : cases) {
        Canvas canvas(100, 60, 10 / kDegree);
        SkyObjectsInput input = Objects(canvas.frame);
        input.sun = At(canvas.frame, 0, c.altitude);
        PaintSkyObjects(canvas.picture, {1, 1, 1}, canvas.frame, input);
        EXPECT_EQ(CountPixels(canvas, {255, 255, 255}), c.dots) << c.what;
    }
}

TEST(PaintSkyObjects, PaintsNoDiscDotBeyondThePicture) {
    struct Case {
        double right, up; // degrees from the centre: the disc's centre on column 1, W - 1, row 1, H - 1
        int dots;
        const char* what;
    };
    constexpr Case cases[] = {
        {-4.9, 0, 18, "left edge: one column of three dots beyond"},
        {4.9, 0, 13, "right edge: columns W and W + 1 beyond"},
        {0, -2.9, 18, "bottom edge"},
        {0, 2.9, 13, "top edge"},
    };
    for (const Case& c : cases) {
        Canvas canvas(100, 60, 10 / kDegree);
        canvas.frame.e0 = 10 * kDegree; // the bottom row well above -2 degrees
        SkyObjectsInput input = Objects(canvas.frame);
        input.sun = At(canvas.frame, c.right, c.up);
        PaintSkyObjects(canvas.picture, {1, 1, 1}, canvas.frame, input);
        EXPECT_EQ(CountPixels(canvas, {255, 255, 255}), c.dots) << c.what;
        for (int y = 0; y < 60; ++y) {
            EXPECT_EQ(canvas.picture.red[y][100], 20) << c.what << ": column W of row " << y;
            EXPECT_EQ(canvas.picture.red[y][101], 20) << c.what << ": column W + 1 of row " << y;
        }
    }
}

TEST(PaintSkyObjects, FillsTheWholePictureWhenTheDiscIsWiderThanIt) {
    // A picture angle of about 0.02 degrees: the disc is about 870 dots across.
    Canvas canvas(40, 20, 100000);
    SkyObjectsInput input = Objects(canvas.frame);
    input.sun = At(canvas.frame, 0, 0);
    PaintSkyObjects(canvas.picture, {1, 1, 1}, canvas.frame, input);
    EXPECT_EQ(CountPixels(canvas, {255, 255, 255}), 40 * 20);
}

// The moon in the south at the picture's centre, 40 dots a degree: a disc 10 dots in radius.
struct MoonPhase {
    int lit = 0, litLeft = 0, litRight = 0;
};

MoonPhase PaintMoon(double age) {
    Canvas canvas(100, 60, 40 / kDegree);
    SkyObjectsInput input = Objects(canvas.frame);
    input.moon = At(canvas.frame, 0, 0);
    input.moonAge = age;
    PaintSkyObjects(canvas.picture, {1, 1, 1}, canvas.frame, input);
    MoonPhase phase;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 100; ++x) {
            if (!canvas.Is(x, y, {235, 235, 225})) continue;
            ++phase.lit;
            if (x < 50) ++phase.litLeft;
            if (x > 50) ++phase.litRight;
        }
    }
    return phase;
}

TEST(PaintSkyObjects, LightsTheMoonByItsAge) {
    int disc = 0;
    for (int dy = -10; dy <= 10; ++dy) {
        for (int dx = -10; dx <= 10; ++dx) disc += dx * dx + dy * dy < 100 ? 1 : 0;
    }
    const MoonPhase full = PaintMoon(kHalfSynodicMonth);
    EXPECT_EQ(full.lit, disc) << "full moon: the whole disc";
    EXPECT_EQ(PaintMoon(0).lit, 0) << "new moon: nothing";

    const int halfDisc = disc / 2, tenthOfDisc = disc / 10; // dots, whole
    // In the south the waxing moon is lit on its west side, which is the picture's right.
    const MoonPhase waxing = PaintMoon(kHalfSynodicMonth / 2);
    EXPECT_EQ(waxing.litLeft, 0);
    EXPECT_NEAR(waxing.lit, halfDisc, tenthOfDisc);
    const MoonPhase waning = PaintMoon(kHalfSynodicMonth * 1.5);
    EXPECT_EQ(waning.litRight, 0);
    EXPECT_NEAR(waning.lit, halfDisc, tenthOfDisc);

    const MoonPhase crescent = PaintMoon(3);
    EXPECT_GT(crescent.lit, 0);
    EXPECT_LT(crescent.lit, waxing.lit) << "a young moon shows less than a quarter moon";
    EXPECT_GT(PaintMoon(12).lit, waxing.lit) << "a gibbous moon shows more";
}

TEST(PaintSkyObjects, DotsTheStarsOnlyWhileTheSunIsDown) {
    struct Case {
        double sunAltitude; // degrees
        std::array<int, 3> centre;
        const char* what;
    };
    // Sirius, magnitude -1.46, on a sky of 8: 8 + 91.5 x 247 / 128 = 184.6.
    constexpr Case cases[] = {
        {-20, {185, 185, 185}, "night"},
        {-0.5, {185, 185, 185}, "the sun just down"},
        {5, {8, 8, 8}, "the sun up"},
    };
    const SkyPosition sirius = StarCatalogue()[0];
    for (const Case& c : cases) {
        Canvas canvas(100, 60, 10 / kDegree, {8, 8, 8});
        SkyObjectsInput input = Objects(canvas.frame);
        SetObserverLatitude(input.observer, 0);
        input.observer.siderealTime = sirius.rightAscension * kDegree;
        const HorizontalPosition seen = EquatorialToHorizontal(input.observer, sirius, false, 0);
        canvas.frame.a0 = seen.azimuth;
        canvas.frame.e0 = seen.altitude;
        input.sun = {seen.azimuth + kPi, c.sunAltitude * kDegree};
        PaintSkyObjects(canvas.picture, {1, 1, 1}, canvas.frame, input);
        EXPECT_EQ(canvas.Pixel(50, 30), c.centre) << c.what;
    }
}

} // namespace
} // namespace kestal
