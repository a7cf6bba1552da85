// Sidereal time, the position series and the conversion to the observer's horizon.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/angles.h"
#include "sky/sky_positions.h"

namespace kestal {
namespace {

// The tables below give angles in whichever unit reads best; these two factors turn degrees and
// arcminutes into radians, the unit of ArcTan2, siderealTime and HorizontalPosition. Dividing a
// radian result by one of them turns it back for comparison.
constexpr double kDegree = kPi / 180;
constexpr double kArcminute = kDegree / 60;

// The fields keep the argument order of ArcTan2, y before x.
struct Atan2Case {
    double y, x, expected;
    const char* what;
};

// The rows where the result differs from std::atan2 matter most: the origin gives -pi/2 instead of
// 0, and (-1, -1) gives 5 pi/4 instead of -3 pi/4. The jump of a whole turn therefore lies on the
// downward axis, not on the negative x axis.
constexpr Atan2Case kAtan2Cases[] = {
    {0, 0, -kPi / 2, "origin"},
    {1, 0, kPi / 2, "straight up"},
    {-1, 0, -kPi / 2, "straight down"},
    {1, 1, kPi / 4, "first quadrant"},
    {1, -1, 3 * kPi / 4, "second quadrant"},
    {-1, -1, 5 * kPi / 4, "third quadrant stays above pi"},
    {-1, 1, -kPi / 4, "fourth quadrant is negative"},
    {0, -2, kPi, "negative x axis"},
};

TEST(ArcTan2, GivesAnglesFromMinusHalfPiToThreeHalvesPi) {
    for (const Atan2Case& c : kAtan2Cases) {
        // The largest expected value is 5 pi/4, about 3.93, where neighbouring doubles lie 4.4e-16
        // apart, so 1e-15 leaves room for only two steps of rounding.
        EXPECT_NEAR(ArcTan2(c.y, c.x), c.expected, 1e-15) << c.what << ": y=" << c.y << " x=" << c.x;
    }
}

struct OneArgumentCase {
    double x, expected;
    const char* what;
};

// Not constexpr, because the last row calls std::tan. The true tangent 0.0005 short of pi/2 is
// about 2000, yet 1000 is expected; at pi/2 + 1 it is about -0.64, and +1000 is still expected.
// The last row, about 500, shows that the ordinary tangent returns 0.002 away from the quarter
// turn.
const OneArgumentCase kTanCases[] = {
    {kPi / 4, 1, "45 degrees"},
    {-kPi / 4, -1, "-45 degrees"},
    {kPi / 2 - 0.0005, 1000, "within 0.001 of pi/2"},
    {-(kPi / 2 - 0.0005), -1000, "within 0.001 of -pi/2"},
    {kPi / 2 + 1, 1000, "beyond pi/2"},
    {kPi / 2 - 0.002, 1 / std::tan(0.002), "just outside the held band"},
};

TEST(TanClamped, HoldsTheValueNearTheQuarterTurn) {
    for (const OneArgumentCase& c : kTanCases) {
        // The tolerance is mostly relative: a millionth at 1000, a billionth at 1. The absolute
        // term keeps it above zero for an expected value of 0.
        EXPECT_NEAR(TanClamped(c.x), c.expected, 1e-9 * std::abs(c.expected) + 1e-12) << c.what;
    }
}

// clang-format off
constexpr OneArgumentCase kArcSinCases[] = {
    {1, kPi / 2, "one"},
    {-1, -kPi / 2, "minus one"},
    {0.5, kPi / 6, "one half"},
    {-0.5, -kPi / 6, "minus one half"},
    {0, 0, "zero"},
};
// clang-format on

TEST(ArcSin, IsTheInverseOfSine) {
    for (const OneArgumentCase& c : kArcSinCases) {
        EXPECT_NEAR(ArcSin(c.x), c.expected, 1e-15) << c.what;
    }
}

// One call has two results: the date is returned, and the angle is written into the observer
// passed in. Both are checked for each case.
TEST(SiderealTime, ReturnsTheModifiedJulianDateAndKeepsTheAngleInOneTurn) {
    struct Case {
        double dayNumber, longitude;
        const char* what;
    };
    constexpr Case cases[] = {
        {0, 0, "the epoch"},
        {-811.2291666, 139 * kDegree, "a date before the epoch"},
        {8824.5, -70 * kDegree, "west longitude"},
        {0.25, kPi, "a quarter day later, half a turn east"},
    };
    for (const Case& c : cases) {
        ObserverTime observer;
        // 51544.5 is the modified Julian date of 2000-01-01 12:00, the moment from which dayNumber
        // counts.
        EXPECT_DOUBLE_EQ(SiderealTime(observer, c.longitude, c.dayNumber), c.dayNumber + 51544.5) << c.what;
        EXPECT_GE(observer.siderealTime, 0) << c.what;
        EXPECT_LT(observer.siderealTime, 2 * kPi) << c.what;
        // Greenwich sidereal time at 2000-01-01 12:00 UT is 18h 41m 50.5s; it gains 1.0027379 turns a day.
        const double expectedTurns = 18.697374558 / 24 + 1.00273790935 * c.dayNumber + c.longitude / (2 * kPi);
        // Taking off the floor leaves the fraction of a turn, also for dates before the epoch,
        // where the sum is negative. For day 0.25 at longitude pi: 0.779057 + 0.250684 + 0.5 =
        // 1.529742 turns, leaving 0.529742, or about 3.3285 radians.
        const double expected = (expectedTurns - std::floor(expectedTurns)) * 2 * kPi;
        // The remainder folds the difference into -pi to pi, so two angles just either side of the
        // 0 / 2 pi seam count as close.
        EXPECT_NEAR(std::remainder(observer.siderealTime - expected, 2 * kPi), 0, 1e-6) << c.what;
    }
}

// Positions of the sun at moments whose answer is known without the series.
TEST(SunPosition, StandsWhereTheCalendarPutsIt) {
    struct Case {
        double t;
        double rightAscension, declination, tolerance;
        const char* what;
    };
    // The series counts its days from 1993-12-31 0:00 UT, which is 2192.5 days before 2000-01-01
    // 12:00; the first number in each sum counts from the later moment. March 20, 07:35 is 79.316
    // - 0.5 = 78.816 days after it.
    constexpr Case cases[] = {
        {0, 280.1385, -23.1104, 1e-4, "1993-12-31 0:00 UT"},
        {78.816 + 2192.5, 0, 0, 0.05, "equinox 2000-03-20 07:35 UT"},
        {171.575 + 2192.5, 90, 23.44, 0.05, "solstice 2000-06-21 01:48 UT"},
        {265.228 + 2192.5, 180, 0, 0.05, "equinox 2000-09-22 17:28 UT"},
    };
    for (const Case& c : cases) {
        const SkyPosition sun = SunPosition(c.t);
        // At the March equinox the answer may fall just below 360 instead of just above 0; the
        // remainder treats both as near 0.
        EXPECT_NEAR(std::remainder(sun.rightAscension - c.rightAscension, 360.0), 0, c.tolerance) << c.what;
        EXPECT_NEAR(sun.declination, c.declination, c.tolerance) << c.what;
        EXPECT_GE(sun.rightAscension, 0) << c.what;
        EXPECT_LT(sun.rightAscension, 360) << c.what;
        EXPECT_EQ(sun.magnitude, -26) << c.what;
    }
}

// At the total eclipse of 2000-01-21 04:44 UT the moon stood opposite the sun; the series holds the
// moon to about two degrees.
TEST(MoonPosition, StandsOppositeTheSunAtAnEclipse) {
    const double t = 19.697 + 2192.5;
    const SkyPosition sun = SunPosition(t);
    const SkyPosition moon = MoonPosition(t);
    // Opposite means half a turn apart in right ascension and mirrored in declination, hence the
    // 180 taken off here and the minus sign in the next check.
    EXPECT_NEAR(std::remainder(moon.rightAscension - sun.rightAscension - 180, 360.0), 0, 2.5);
    EXPECT_NEAR(moon.declination, -sun.declination, 1.0);
    EXPECT_EQ(moon.magnitude, -10);
}

// Near the start of the series the planets stand where their orbits put them (figures from the
// mean orbital elements of the planets for 1994-07-11 12:00 UT).
TEST(PlanetPositions, FollowTheOrbitsNearTheStartOfTheSeries) {
    // Magnitudes run backwards: the faintest limit is the larger number. Mars must come out below
    // 2.0 and above -3.0.
    struct Case {
        SkyPosition (*position)(double);
        double rightAscension, declination;
        double faintest, brightest;
        const char* what;
    };
    const Case cases[] = {
        {MarsPosition, 63.6, 20.9, 2.0, -3.0, "Mars"},
        {JupiterPosition, 213.0, -12.1, -1.5, -3.0, "Jupiter"},
        {SaturnPosition, 344.2, -8.7, 1.6, -0.6, "Saturn"},
    };
    // 2000 days before 2000-01-01 12:00 is 1994-07-11 12:00, day 192.5 of the series.
    const double t = -2000 + 2192.5;
    for (const Case& c : cases) {
        const SkyPosition p = c.position(t);
        EXPECT_NEAR(std::remainder(p.rightAscension - c.rightAscension, 360.0), 0, 1.5) << c.what;
        EXPECT_NEAR(p.declination, c.declination, 1.5) << c.what;
        EXPECT_LT(p.magnitude, c.faintest) << c.what;
        EXPECT_GT(p.magnitude, c.brightest) << c.what;
    }
}

// A day number of many digits (the time option takes any number) still gives positions within one
// turn; beyond about 2^60 degrees taking away one turn at a time would never end.
TEST(SkyPositions, KeepTheRightAscensionWithinOneTurnAtAnyTime) {
    struct Case {
        SkyPosition (*position)(double);
        double t;
        const char* what;
    };
    // clang-format off
    const Case cases[] = {
        {SunPosition, 1e7, "the sun, some 27000 years on"},
        {SunPosition, 1e20, "the sun, 1e20 days"},
        {MoonPosition, -1e20, "the moon, 1e20 days before"},
        {MarsPosition, 1e40, "Mars, 1e40 days"},
        {JupiterPosition, 1e20, "Jupiter, 1e20 days"},
        {SaturnPosition, -1e60, "Saturn, 1e60 days before"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const SkyPosition p = c.position(c.t);
        // Only the range is checked, since doubles near 1e20 lie 16384 apart and no longer fix a
        // place in the sky. A NaN fails both comparisons.
        EXPECT_GE(p.rightAscension, 0) << c.what;
        EXPECT_LT(p.rightAscension, 360) << c.what;
    }
}

// An observer whose sidereal time and latitude are set directly.
ObserverTime Observer(double latitudeDegrees, double siderealDegrees) {
    // Both arguments are in degrees. Setting the sidereal time directly, without SiderealTime,
    // lets a test choose the hour angle, which is siderealDegrees minus the star's right
    // ascension.
    ObserverTime observer;
    SetObserverLatitude(observer, latitudeDegrees * kDegree);
    observer.siderealTime = siderealDegrees * kDegree;
    return observer;
}

// The angles stay in degrees but are narrowed to float. The tests pass whole or half degrees,
// which a float holds exactly, so the cast adds no error.
SkyPosition Star(double rightAscension, double declination) {
    SkyPosition star;
    star.rightAscension = static_cast<float>(rightAscension);
    star.declination = static_cast<float>(declination);
    return star;
}

TEST(EquatorialToHorizontal, FindsTheBearingOfTheStar) {
    struct Case {
        double latitude, sidereal, rightAscension, declination;
        double azimuth;
        const char* what;
    };
    // With sidereal time 100, right ascension 190 gives hour angle -90 (rising) and 10 gives +90
    // (setting). At 280 the star is half a turn from the meridian; declination 60 exceeds 90 - 35
    // = 55, so it stays 60 + 35 - 90 = 5 degrees up, due north.
    constexpr Case cases[] = {
        {35, 100, 100, 0, kPi, "on the meridian: south"},
        {35, 100, 190, 0, kPi / 2, "rising: east"},
        {35, 100, 10, 0, 3 * kPi / 2, "setting: west"},
        {35, 100, 280, 60, 0, "below the pole: north"},
        {-35, 100, 100, 0, 0, "south of the equator the meridian star is north"},
    };
    for (const Case& c : cases) {
        const HorizontalPosition p =
            EquatorialToHorizontal(Observer(c.latitude, c.sidereal), Star(c.rightAscension, c.declination), false, 0);
        EXPECT_NEAR(std::remainder(p.azimuth - c.azimuth, 2 * kPi), 0, 1e-6) << c.what;
        EXPECT_GE(p.azimuth, 0) << c.what;
        EXPECT_LT(p.azimuth, 2 * kPi) << c.what;
    }
}

TEST(EquatorialToHorizontal, LiftsByTheRefractionOfTheAir) {
    struct Case {
        double latitude, hourAngle, declination, height;
        double trueAltitude;            // degrees
        double lowestLift, highestLift; // arcminutes
        const char* what;
    };
    // The true altitudes follow from simple geometry: on the meridian 90 - 35 = 55 degrees, and on
    // the equator 90 minus the hour angle.
    constexpr Case cases[] = {
        {35, 0, 0, 0, 55, 0.75, 0.82, "55 degrees up: under an arcminute"},
        {0, 90, 0, 0, 0, 33.0, 33.6, "on the horizon: tan(88.06 deg) x 1.13 arcminutes"},
        {0, 90, 0, 1000, 0, 29.7, 30.3, "on the horizon from 1000 m: nine tenths"},
        {0, 80, 0, 0, 10, 5.4, 5.7, "10 degrees up"},
    };
    for (const Case& c : cases) {
        const HorizontalPosition p =
            EquatorialToHorizontal(Observer(c.latitude, 100), Star(100 - c.hourAngle, c.declination), false, c.height);
        // With the moon flag false, what is left after taking off the true altitude is the
        // refraction alone.
        const double lift = (p.altitude - c.trueAltitude * kDegree) / kArcminute;
        EXPECT_GT(lift, c.lowestLift) << c.what;
        EXPECT_LT(lift, c.highestLift) << c.what;
    }
}

TEST(EquatorialToHorizontal, KeepsTheRefractionOf91DegreesBelowTheHorizon) {
    // At the equator a star on the equator sinks straight down: its true altitude is 90 - hour angle.
    const ObserverTime observer = Observer(0, 100);
    double lifts[3];
    // All three stand more than 91 degrees from the zenith, the first only just, at 91.5. They
    // must therefore share one lift. The last star's right ascension is 100 - 90 - 60 = -50, so a
    // negative value is passed in here.
    const double trueAltitudes[3] = {-1.5, -10, -60};
    for (int i = 0; i < 3; ++i) {
        const HorizontalPosition p = EquatorialToHorizontal(observer, Star(100 - 90 + trueAltitudes[i], 0), false, 0);
        lifts[i] = p.altitude - trueAltitudes[i] * kDegree;
    }
    EXPECT_NEAR(lifts[1], lifts[0], 1e-6);
    EXPECT_NEAR(lifts[2], lifts[0], 1e-6);
    // 33.6 is the upper limit allowed on the horizon in the test above. Without this check, a lift
    // of zero for everything below the horizon would pass the two comparisons.
    EXPECT_GT(lifts[0] / kArcminute, 33.6) << "more than on the horizon";
}

TEST(EquatorialToHorizontal, LowersTheMoonByItsParallax) {
    struct Case {
        double trueAltitude; // degrees
        double lowering;     // degrees, from arctan(tan h - 0.016787)
        const char* what;
    };
    // At 45 degrees the tangent falls from 1 to 0.983213, whose arctangent is 44.5151, a lowering
    // of 0.4849 degrees. At 80 degrees the tangent is about 5.67, so the same step lowers by only
    // 0.0291.
    constexpr Case cases[] = {
        {45, 45 - 44.5151, "half way up"},
        {80, 80 - 79.9709, "near the zenith the lowering shrinks"},
        {20, 20 - 19.1466, "low"},
    };
    const ObserverTime observer = Observer(0, 100);
    for (const Case& c : cases) {
        // The same position is converted twice with only the moon flag changed, so the refraction
        // nearly cancels in the difference and the parallax remains.
        const SkyPosition moon = Star(100 - 90 + c.trueAltitude, 0);
        const double star = EquatorialToHorizontal(observer, moon, false, 0).altitude;
        const double lowered = EquatorialToHorizontal(observer, moon, true, 0).altitude;
        // The refraction differs a little at the lower altitude; a tenth of an arcminute covers it.
        EXPECT_NEAR((star - lowered) / kDegree, c.lowering, 0.1 / 60 + 0.005) << c.what;
    }
}

} // namespace
} // namespace kestal
