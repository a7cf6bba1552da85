#pragma once
// The sun and the moon seen from an eye, worked out without the engine's code: libnova's VSOP87 and
// ELP 2000-82B theories (not the ERFA routines the engine uses), the moon made topocentric here, and
// the refraction the engine's sky applies, written from its description. The tests' yardstick for
// the planner, with a skyline marched over a height function.

#include <libnova/earth.h>
#include <libnova/lunar.h>
#include <libnova/nutation.h>
#include <libnova/precession.h>
#include <libnova/sidereal_time.h>
#include <libnova/solar.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "tests/independent_sight.h"

namespace kestal::independent {

// Terrestrial time minus universal time in the 2020s, seconds.
inline constexpr double kDeltaT = 69.2;
inline constexpr double kAu = 149597870.7; // km
inline constexpr double kMoonRadiusKm = 1737.4;

struct BodyPlace {
    double azimuth = 0;  // radians from north through east
    double altitude = 0; // radians, before refraction
    double radius = 0;   // apparent semi-diameter, radians
    double illuminated = 1;
};

// The refraction of the engine's sky: from the zenith distance z (at most 91 degrees) of the
// unrefracted altitude, tan(z (1 - 2.276e-4 z - 1.32e-7 z^2)) arcminutes times 1.13, weakened by a
// tenth per kilometre of the eye's height above sea level.
inline double SkyRefraction(double altitude, double eyeHeight) {
    const double z = std::min(90 - altitude * 180 / kPi, 91.0);
    const double arcminutes =
        std::tan(Radians(z * (1 - 2.276 * z / 10000 - 13.2 * z * z / 100000000))) * 1.13 * (1 - 0.1 * eyeHeight / 1000);
    return Radians(arcminutes / 60);
}

// libnova's places of the sun and the moon are on the mean equator and equinox of J2000: they are
// precessed to the date and turned by the nutation (to first order, as in Meeus' Astronomical
// Algorithms, 23.1), with extraLongitude (degrees) added along the ecliptic: the sun's aberration.
inline ln_equ_posn ApparentOfDate(ln_equ_posn place, double jdTt, double extraLongitude) {
    ln_equ_posn ofDate{};
    ln_get_equ_prec2(&place, 2451545.0, jdTt, &ofDate);
    ln_nutation nutation{};
    ln_get_nutation(jdTt, &nutation);
    const double e = Radians(nutation.ecliptic), a = Radians(ofDate.ra), d = Radians(ofDate.dec);
    const double longitude = nutation.longitude + extraLongitude, obliquity = nutation.obliquity;
    ofDate.ra +=
        (std::cos(e) + std::sin(e) * std::sin(a) * std::tan(d)) * longitude - std::cos(a) * std::tan(d) * obliquity;
    ofDate.dec += std::sin(e) * std::cos(a) * longitude + std::sin(a) * obliquity;
    return ofDate;
}

// Days since 2000-01-01 12:00 UT to a Julian day.
inline double JulianDayOf(double dayNumber) { return dayNumber + 2451545.0; }

// The body (moon or sun) from the eye (WGS84 latitude and longitude in degrees, metres above the
// ellipsoid) at the day number.
inline BodyPlace PlaceOfBody(bool moon, double dayNumber, double latitude, double longitude, double ellipsoidHeight) {
    const double jdUt = JulianDayOf(dayNumber), jdTt = jdUt + kDeltaT / 86400;
    ln_equ_posn equ{};
    double distanceKm = 0;
    if (moon) {
        ln_get_lunar_equ_coords_prec(jdTt, &equ, 0);
        equ = ApparentOfDate(equ, jdTt, 0);
        distanceKm = ln_get_lunar_earth_dist(jdTt);
    } else {
        ln_get_solar_equ_coords(jdTt, &equ);
        const double au = ln_get_earth_solar_dist(jdTt);
        equ = ApparentOfDate(equ, jdTt, -20.4898 / 3600 / au);
        distanceKm = au * kAu;
    }
    const double sidereal = Radians(ln_get_apparent_sidereal_time(jdUt) * 15) + Radians(longitude);
    // The eye and the body on the true equator of the date, km.
    const double phi = Radians(latitude);
    const double n = PrimeVerticalRadius(latitude);
    const double eyeR = (n + ellipsoidHeight) * std::cos(phi) / 1000;
    const double eyeZ = (n * (1 - kWgs84E2) + ellipsoidHeight) * std::sin(phi) / 1000;
    const double alpha = Radians(equ.ra), delta = Radians(equ.dec);
    const double x = distanceKm * std::cos(delta) * std::cos(alpha) - eyeR * std::cos(sidereal);
    const double y = distanceKm * std::cos(delta) * std::sin(alpha) - eyeR * std::sin(sidereal);
    const double z = distanceKm * std::sin(delta) - eyeZ;
    const double topoDistance = std::sqrt(x * x + y * y + z * z);
    const double ra = std::atan2(y, x), dec = std::asin(z / topoDistance);
    const double hourAngle = sidereal - ra;
    BodyPlace place;
    place.altitude = std::asin(std::sin(phi) * std::sin(dec) + std::cos(phi) * std::cos(dec) * std::cos(hourAngle));
    place.azimuth = std::atan2(-std::cos(dec) * std::sin(hourAngle),
                               std::sin(dec) * std::cos(phi) - std::cos(dec) * std::sin(phi) * std::cos(hourAngle));
    if (place.azimuth < 0) place.azimuth += 2 * kPi;
    place.radius = moon ? std::asin(kMoonRadiusKm / topoDistance) : Radians(959.63 / 3600) * kAu / topoDistance;
    place.illuminated = moon ? ln_get_lunar_disk(jdTt) : 1;
    return place;
}

// The geocentric moon's altitude (the eye at the Earth's centre, the horizon of the eye's place),
// radians before refraction.
inline double GeocentricMoonAltitude(double dayNumber, double latitude, double longitude) {
    const double jdUt = JulianDayOf(dayNumber), jdTt = jdUt + kDeltaT / 86400;
    ln_equ_posn equ{};
    ln_get_lunar_equ_coords_prec(jdTt, &equ, 0);
    equ = ApparentOfDate(equ, jdTt, 0);
    const double sidereal = Radians(ln_get_apparent_sidereal_time(jdUt) * 15) + Radians(longitude);
    const double phi = Radians(latitude), dec = Radians(equ.dec), hourAngle = sidereal - Radians(equ.ra);
    return std::asin(std::sin(phi) * std::sin(dec) + std::cos(phi) * std::cos(dec) * std::cos(hourAngle));
}

// A skyline marched over a height function (WGS84 degrees to metres above sea level): for azimuth
// bins of binWidth around a centre, the highest elevation (refraction included) of the ground along
// rays from the eye, sampled every stepMetres out to farthest metres.
struct MarchedSkyline {
    double firstAzimuth = 0, binWidth = 0; // radians
    std::vector<double> elevation;         // radians, -infinity where nothing was seen

    double At(double azimuth) const {
        const double position = std::remainder(azimuth - firstAzimuth, 2 * kPi) / binWidth - 0.5;
        if (position < 0 || position > static_cast<double>(elevation.size() - 1))
            return std::numeric_limits<double>::quiet_NaN();
        const auto i = static_cast<std::size_t>(position);
        if (i + 1 >= elevation.size()) return elevation[i];
        const double f = position - static_cast<double>(i);
        return elevation[i] + (elevation[i + 1] - elevation[i]) * f;
    }
};

inline MarchedSkyline MarchSkyline(const GeodeticPoint& eye, double centreAzimuth, double halfWidth, double binWidth,
                                   double farthest, double stepMetres,
                                   const std::function<double(double, double)>& height) {
    MarchedSkyline skyline;
    const auto bins = static_cast<std::size_t>(std::ceil(2 * halfWidth / binWidth));
    skyline.firstAzimuth = centreAzimuth - halfWidth;
    skyline.binWidth = binWidth;
    skyline.elevation.assign(bins, -std::numeric_limits<double>::infinity());
    const double m = MeridianRadius(eye.latitude), n = PrimeVerticalRadius(eye.latitude);
    const double cosLatitude = std::cos(Radians(eye.latitude));
    // Rays four to a bin; each sample goes into the bin of its own azimuth as seen from the eye.
    for (std::size_t ray = 0; ray < bins * 4; ++ray) {
        const double azimuth = skyline.firstAzimuth + (static_cast<double>(ray) + 0.5) * binWidth / 4;
        const auto samples = static_cast<int>(farthest / stepMetres);
        for (int k = 1; k <= samples; ++k) {
            const double s = k * stepMetres;
            const double north = s * std::cos(azimuth), east = s * std::sin(azimuth);
            GeodeticPoint ground{eye.latitude + north / m * 180 / kPi,
                                 eye.longitude + east / (n * cosLatitude) * 180 / kPi, 0};
            ground.height = height(ground.latitude, ground.longitude);
            if (std::isnan(ground.height)) continue;
            const Sight sight = SightOf(eye, ground);
            const double bin = std::remainder(sight.azimuth - skyline.firstAzimuth, 2 * kPi) / binWidth;
            if (bin < 0 || bin >= static_cast<double>(bins)) continue;
            double& highest = skyline.elevation[static_cast<std::size_t>(bin)];
            highest = std::max(highest, sight.elevation);
        }
    }
    return skyline;
}

// A crossing of the skyline by the body's centre, found between two day numbers.
struct Crossing {
    double dayNumber = 0;
    bool rise = false;
    double offset = 0; // radians of azimuth from the target's, east positive
    double radius = 0;
    double elevation = 0;
    bool found = false;
};

// The crossings between first and last (day numbers), searched in steps of 10 seconds.
inline std::vector<Crossing> FindCrossings(bool moon, const GeodeticPoint& eye, const MarchedSkyline& skyline,
                                           double targetAzimuth, double first, double last) {
    const double ellipsoidHeight = eye.height + kGeoidHeight;
    const auto above = [&](double t) {
        const BodyPlace place = PlaceOfBody(moon, t, eye.latitude, eye.longitude, ellipsoidHeight);
        return place.altitude + SkyRefraction(place.altitude, eye.height) - skyline.At(place.azimuth);
    };
    std::vector<Crossing> crossings;
    const double step = 10.0 / 86400;
    double previous = above(first);
    const auto steps = static_cast<int>((last - first) / step);
    for (int k = 1; k <= steps; ++k) {
        const double t = first + k * step;
        const double now = above(t);
        if (!std::isnan(now) && !std::isnan(previous) && (now < 0) != (previous < 0)) {
            double lo = t - step, hi = t;
            const bool rise = previous < 0;
            for (int i = 0; i < 30; ++i) {
                const double mid = (lo + hi) / 2;
                ((above(mid) < 0) == rise ? lo : hi) = mid;
            }
            Crossing c;
            c.dayNumber = (lo + hi) / 2;
            c.rise = rise;
            const BodyPlace place = PlaceOfBody(moon, c.dayNumber, eye.latitude, eye.longitude, ellipsoidHeight);
            c.offset = std::remainder(place.azimuth - targetAzimuth, 2 * kPi);
            c.radius = place.radius;
            c.elevation = place.altitude + SkyRefraction(place.altitude, eye.height);
            c.found = true;
            crossings.push_back(c);
        }
        previous = now;
    }
    return crossings;
}

} // namespace kestal::independent
