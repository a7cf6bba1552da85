// The state of the sky, the moon's age and light, and the transmission of the air.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "core/angles.h"
#include "sky/sky_light.h"

namespace kestal {
namespace {

// Checks the sky light functions one at a time against tables of inputs and expected values, with
// angles written in degrees and multiplied by this constant. The tests share no state, so their
// order does not matter. Thresholds are tested on the limit and just beside it, closed-form values
// with tight tolerances, and the two sky integrals mostly by properties: range, order of the
// channels, and equal results for angles that should count as the same.
constexpr double kDegree = kPi / 180;

TEST(SkyStateOf, ClassifiesBySunThenMoon) {
    struct Case {
        double sun, moon; // degrees
        SkyState state;
        const char* what;
    };
    // The moon decides only once the sun is at or below -7.2 degrees; the rows with a higher sun
    // give the same kind of state whatever the moon does.
    constexpr Case cases[] = {
        {30, -40, SkyState::Day, "sun high"},
        {7.2001, 10, SkyState::Day, "just above 7.2"},
        {7.2, 10, SkyState::LowSun, "7.2 itself is low sun"},
        {0.0001, 10, SkyState::LowSun, "just up"},
        {0, 10, SkyState::Twilight, "on the horizon is twilight"},
        {-7.1999, 10, SkyState::Twilight, "just above -7.2"},
        {-7.2, 10, SkyState::MoonlitNight, "-7.2 is night, the moon is up"},
        {-30, 0.0001, SkyState::MoonlitNight, "moon just up"},
        {-30, 0, SkyState::DarkNight, "moon on the horizon is not up"},
        {-30, -20, SkyState::DarkNight, "both down"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SkyStateOf(c.sun * kDegree, c.moon * kDegree), c.state) << c.what;
    }
}

TEST(MoonAgeOf, CountsDaysSinceNewMoonWithinOneMonth) {
    struct Case {
        double t, age;
        const char* what;
    };
    // Third row traced: t + 17.7 is 93.59 days, and taking off three months (88.59) leaves 5.
    constexpr Case cases[] = {
        {-17.7, 0, "the series' new moon"},
        {0, 17.7, "t = 0"},
        {-17.7 + 29.53058831 * 3 + 5, 5, "three months on"},
        {-17.7 - 29.53058831 * 2 + 10, 10, "before the start"},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(MoonAgeOf(c.t), c.age, 1e-9) << c.what;
    }
    // Times of many digits: the age still lies within one month (counting the months one by one
    // would take ages, or never end once a month is below the spacing of the numbers).
    for (const double t : {1e12, -1e12, 1e20, -1e40}) {
        const double age = MoonAgeOf(t);
        // At 1e20 neighbouring doubles lie 16384 apart, far more than a month, so the age itself
        // means nothing there and only its range is checked.
        EXPECT_GE(age, 0) << t;
        EXPECT_LE(age, 29.53058831) << t;
    }
    // Known phases: new moon 2000-01-06 18:14 UT, full moon 2000-01-21 04:40 UT.
    const double newMoon = MoonAgeOf(5.26 + 2192.5);
    // An age near new moon can fall at either end of the month, so the distance to the nearer end
    // counts. Here 5.26 + 2192.5 + 17.7 = 2215.46, and 75 months (2214.79) leave about 0.67.
    EXPECT_LT(std::min(newMoon, 29.53058831 - newMoon), 1.0) << newMoon;
    // 19.694 is the time in days after noon on 1 January 2000; the same sum leaves an age of about
    // 15.10, against 14.77 for half a month.
    EXPECT_NEAR(MoonAgeOf(19.694 + 2192.5), kHalfSynodicMonth, 1.0);
}

TEST(MoonLightOf, IsLargestForAHighFullMoon) {
    struct Case {
        double altitude; // degrees
        double age;
        double light;
        const char* what;
    };
    const double zenithFull = (1 - std::exp(-1.0)) * kHalfSynodicMonth * 3.0;
    const Case cases[] = {
        {-0.1, kHalfSynodicMonth, 0, "moon down"},
        {90, kHalfSynodicMonth, zenithFull, "full moon at the zenith: about 28"},
        {90, 0, 0, "new moon"},
        {90, kHalfSynodicMonth / 2, zenithFull / 2, "first quarter gives half"},
        {90, kHalfSynodicMonth * 1.5, zenithFull / 2, "last quarter gives half"},
        {0, kHalfSynodicMonth, 0, "on the horizon"},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(MoonLightOf(c.altitude * kDegree, c.age), c.light, 1e-9) << c.what;
    }
    // Pins the number itself, since the cases above take their expected values from the same
    // expression: 0.632 x 14.765 x 3 = 28.0.
    EXPECT_NEAR(zenithFull, 28, 0.1);
}

TEST(Transmission, MatchesTheClearAirAtSeaLevel) {
    struct Case {
        double k;
        float day, dawn;
        const char* what;
    };
    // Coefficients of turbidity 1: red 0.004, green 0.012, blue 0.02 per kilometre.
    constexpr Case cases[] = {
        {0.004, 0.98f, 0.53f, "red"},
        {0.012, 0.94f, 0.15f, "green"},
        {0.02, 0.91f, 0.04f, "blue"},
    };
    for (const Case& c : cases) {
        // The expected values have two decimals, so they may be off by 0.005; the tolerance is
        // just wider than that.
        EXPECT_NEAR(DayTransmission(c.k, 0), c.day, 0.006) << c.what;
        // The dawn values match about 159 km of sea-level air: exp(-0.004 x 159) = 0.53 for red
        // and exp(-0.02 x 159) = 0.04 for blue.
        EXPECT_NEAR(DawnTransmission(c.k, 0), c.dawn, 0.006) << c.what;
        EXPECT_GT(DayTransmission(c.k, 3000), DayTransmission(c.k, 0)) << c.what << ": thinner air above";
        EXPECT_GT(DawnTransmission(c.k, 3000), DawnTransmission(c.k, 0)) << c.what << ": thinner air above";
    }
}

TEST(SkyIntegral, LeavesTheFinalTransmissionOfEachChannel) {
    const Atmosphere air{6378137, 0};
    const std::array<double, 3> k{0.004, 0.012, 0.02};
    // Starts outside the range checked below, so a channel that the call left alone would fail.
    std::array<float, 3> transmission{5, 5, 5};
    const std::array<double, 3> sums = DaySkyIntegral(air, kPi / 2, 100, 1, k, transmission);
    for (int c = 0; c < 3; ++c) {
        EXPECT_GT(transmission[c], 0) << c;
        EXPECT_LT(transmission[c], 1) << c;
        EXPECT_GT(sums[c], 0) << c;
    }
    EXPECT_GT(transmission[0], transmission[1]) << "red passes more air than green";
    EXPECT_GT(transmission[1], transmission[2]) << "green more than blue";

    // One channel, as the grey modes use it: the other factors are not touched.
    std::array<float, 3> light{1, 1, 1};
    const std::array<double, 1> blue{0.02};
    // The span covers the middle element alone, which leaves a guard on each side to show a write
    // outside it.
    DaySkyIntegral(air, kPi / 2, 10, 0.75, blue, std::span<float>(&light[1], 1));
    EXPECT_EQ(light[0], 1.0f);
    EXPECT_EQ(light[2], 1.0f);
    EXPECT_LT(light[1], 1.0f);
}

TEST(SkyIntegral, DawnKindLooksNoLowerThanTheHorizonNorHigherThan45Degrees) {
    const Atmosphere air{6378137, 0};
    const std::array<double, 3> k{0.004, 0.012, 0.02};
    std::array<float, 3> light{};
    struct Case {
        double zenith, sameAs;
        const char* what;
    };
    constexpr Case cases[] = {
        {0.2, kPi / 2, "a high line of sight counts as the horizontal"},
        {kPi, 3 * kPi / 4, "straight down counts as 45 degrees down"},
    };
    for (const Case& c : cases) {
        // Both calls write to the same array in an order the language leaves open, so the
        // comparison relies on sums that do not depend on what the array held before.
        EXPECT_EQ(DawnSkyIntegral(air, c.zenith, k, light), DawnSkyIntegral(air, c.sameAs, k, light)) << c.what;
        EXPECT_DOUBLE_EQ(DawnSlope(c.zenith), DawnSlope(c.sameAs)) << c.what;
    }
    // The cases above only compare slopes with each other and would pass for a constant; these two
    // values fix the ends of the range.
    EXPECT_NEAR(DawnSlope(3 * kPi / 4), 0.5, 1e-12);
    EXPECT_NEAR(DawnSlope(kPi / 2), 0, 1e-12);
}

} // namespace
} // namespace kestal
