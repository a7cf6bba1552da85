// The precise sky against published almanac figures: apparent places of the sun, the moon and
// Venus, a star carried from J2000 to 2028, and the apparent sidereal time (J. Meeus, Astronomical
// Algorithms, 2nd ed., examples 12.a, 23.a, 25.b, 33.a and 47.a).

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <erfa.h>
#include <erfam.h>

#include "sky/precise_sky.h"
#include "sky/sky_objects.h"

namespace kestal {
namespace {

constexpr double kDegree = std::numbers::pi / 180;
constexpr double kJ2000 = 2451545.0; // Julian date of 2000-01-01 12:00

double Hours(double h, double m, double s) { return (h + m / 60 + s / 3600) * 15; }
double Degrees(double d, double m, double s) { return d + m / 60 + s / 3600; }

// The difference of two right ascensions in degrees, across 0/360.
double RaDifference(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

struct PlaceCase {
    const char* what;
    SkyBody body;
    double julianDate;                  // TT
    double rightAscension, declination; // degrees
    double tolerance;                   // degrees
};

TEST(PreciseSky, GeocentricPlacesMatchPublishedFigures) {
    // clang-format off
    const PlaceCase cases[] = {
        {"sun 1992-10-13 0h", SkyBody::Sun, 2448908.5, Hours(13, 13, 30.749), -Degrees(7, 47, 1.74), 0.0003},
        {"moon 1992-04-12 0h", SkyBody::Moon, 2448724.5, 134.688470, 13.768368, 0.002},
        {"Venus 1992-12-20 0h", SkyBody::Venus, 2448976.5, Hours(21, 4, 41.454), -Degrees(18, 53, 16.84),
         0.0005},
    };
    // clang-format on
    for (const PlaceCase& c : cases) {
        const ApparentPlace place = GeocentricPlace(c.body, c.julianDate - kJ2000);
        EXPECT_NEAR(RaDifference(place.rightAscension / kDegree, c.rightAscension), 0, c.tolerance) << c.what;
        EXPECT_NEAR(place.declination / kDegree, c.declination, c.tolerance) << c.what;
    }
}

TEST(PreciseSky, TheMoonIsAtItsPublishedDistance) {
    const ApparentPlace moon = GeocentricPlace(SkyBody::Moon, 2448724.5 - kJ2000);
    EXPECT_NEAR(moon.distance * 149597870.7, 368409.7, 20); // km
}

TEST(PreciseSky, AStarIsCarriedFromJ2000ToTheDate) {
    // Theta Persei on 2028 November 13.19 TT; its J2000 place with the proper motion of the 28.87
    // years already applied (0.03425 s and -0.0895" a year), as the catalogue's stars have none.
    const double julianDate = 2462088.69;
    const double years = (julianDate - kJ2000) / 365.25;
    const double ra = Hours(2, 44, 11.986) + years * 0.03425 * 15 / 3600;
    const double dec = Degrees(49, 13, 42.48) - years * 0.0895 / 3600;
    const ApparentPlace place = StarPlace(ra * kDegree, dec * kDegree, julianDate - kJ2000);
    EXPECT_NEAR(RaDifference(place.rightAscension / kDegree, Hours(2, 46, 14.390)), 0, 0.0005);
    EXPECT_NEAR(place.declination / kDegree, Degrees(49, 21, 7.45), 0.0005);
    // Without the change to the date the star would be a third of a degree away.
    EXPECT_GT(std::abs(RaDifference(ra, Hours(2, 46, 14.390))), 0.3);
}

// The catalogue's stars move: each is carried by its proper motion from J2000 to the date as ERFA's
// rigorous space motion (eraPmsafe, for a star without a measured parallax or radial velocity, which
// it places far enough away for its speed) carries it, within 10 milliarcseconds, from 1900 to 2100.
// Sirius moves 2' by 2090; the stars once kept their J2000 places.
TEST(PreciseSky, TheCatalogueStarsMoveByTheirProperMotions) {
    const auto catalogue = StarCatalogue();
    const auto motions = StarMotions();
    ASSERT_EQ(catalogue.size(), motions.size());
    const double masToRadians = kDegree / 3.6e6;
    for (double year : {1900.0, 2030.0, 2090.0, 2100.0}) {
        const double years = year - 2000;
        for (std::size_t i = 0; i < catalogue.size(); ++i) {
            const double alpha = catalogue[i].rightAscension * kDegree, delta = catalogue[i].declination * kDegree;
            double ra2 = 0, dec2 = 0, pmr2 = 0, pmd2 = 0, px2 = 0, rv2 = 0;
            eraPmsafe(alpha, delta, motions[i].east * masToRadians / std::cos(delta), motions[i].north * masToRadians,
                      0, 0, ERFA_DJ00, 0, ERFA_DJ00, years * 365.25, &ra2, &dec2, &pmr2, &pmd2, &px2, &rv2);
            double ra = 0, dec = 0;
            MovedPlace(catalogue[i], motions[i], years, ra, dec);
            const double apart = eraSeps(ra, dec, ra2, dec2);
            EXPECT_LT(apart / masToRadians, 10.0) << "entry " << i + 1 << " in " << year;
        }
    }
    // Sirius (-546.01, -1223.08 mas a year) by 2090.
    double ra = 0, dec = 0;
    MovedPlace(catalogue[0], motions[0], 90, ra, dec);
    EXPECT_NEAR((dec / kDegree - catalogue[0].declination) * 3600, -1223.08 * 90 / 1000, 0.01);
    EXPECT_NEAR((ra / kDegree - catalogue[0].rightAscension) * 3600 * std::cos(dec), -546.01 * 90 / 1000, 0.05);
}

// Theta Persei's motion in Meeus's example of precession: 0.03425 s and -0.0895" a year, carried
// over the 28.87 years to 2028 November 13.19.
TEST(PreciseSky, AProperMotionIsCarriedAsPublished) {
    const double years = (2462088.69 - kJ2000) / 365.25;
    const double ra0 = Hours(2, 44, 11.986), dec0 = Degrees(49, 13, 42.48);
    const SkyPosition place{static_cast<float>(ra0), static_cast<float>(dec0), 4.1f};
    const StarMotion motion{0.03425 * 15 * 1000 * std::cos(dec0 * kDegree), -89.5};
    double ra = 0, dec = 0;
    MovedPlace(place, motion, years, ra, dec);
    EXPECT_NEAR(ra / kDegree - static_cast<double>(place.rightAscension), years * 0.03425 * 15 / 3600, 1e-6);
    EXPECT_NEAR(dec / kDegree - static_cast<double>(place.declination), -years * 0.0895 / 3600, 1e-6);
}

TEST(PreciseSky, ApparentSiderealTimeMatchesThePublishedFigure) {
    // 1987 April 10, 0h UT, with TT 55 s ahead.
    SkyMoment moment;
    moment.universalTime = 2446895.5 - kJ2000;
    moment.terrestrialTime = moment.universalTime + 55.0 / 86400;
    EXPECT_NEAR(ApparentSiderealTime(moment) / kDegree, Hours(13, 10, 46.1351), 0.00005);
}

TEST(PreciseSky, TheTimeLeadFollowsTheObservedValues) {
    struct Case {
        double year, seconds, tolerance;
    };
    const Case cases[] = {
        {1950, 29.1, 0.2}, {1975.5, 46.0, 0.3}, {2000, 63.8, 0.1}, {2017, 68.6, 0.5}, {2100, 100, 30}};
    for (const Case& c : cases) EXPECT_NEAR(TerrestrialTimeLead(c.year), c.seconds, c.tolerance) << c.year;
    // Beyond the table it keeps growing, continuously.
    EXPECT_NEAR(TerrestrialTimeLead(2100.001), TerrestrialTimeLead(2100), 0.01);
    EXPECT_GT(TerrestrialTimeLead(2200), TerrestrialTimeLead(2100));
}

} // namespace
} // namespace kestal
