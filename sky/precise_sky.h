#pragma once
// The precise sky: apparent places of the sun, the moon, Venus, Mars, Jupiter and Saturn from the
// ERFA ephemerides, the catalogue stars carried from J2000 to the date, and the apparent sidereal
// time, for a drawing's day number and an observer on WGS84. The moon is topocentric.

#include <array>
#include <span>
#include <vector>

#include "sky/sky_positions.h"

namespace kestal {

// Terrestrial time minus universal time, seconds, for a year with fraction: a table of observed
// values from 1900 to today and of predictions to 2100, a parabola beyond.
double TerrestrialTimeLead(double year);

// An observer on the WGS84 ellipsoid.
struct GeodeticObserver {
    double latitude = 0;  // radians, north positive
    double longitude = 0; // radians, east positive
    double height = 0;    // metres above the ellipsoid
};

// The moment of a drawing on the two time scales the sky needs: days since 2000-01-01 12:00 on
// each. The day number's universal time serves as UT1; TT serves as TDB for the ephemerides (they
// differ by less than 2 ms).
struct SkyMoment {
    double universalTime = 0;
    double terrestrialTime = 0;
};
SkyMoment SkyMomentOf(double dayNumber);

enum class SkyBody { Sun, Moon, Venus, Mars, Jupiter, Saturn };

// An apparent place on the true equator and equinox of the date.
struct ApparentPlace {
    double rightAscension = 0; // radians, 0 to 2 pi
    double declination = 0;    // radians
    double distance = 0;       // astronomical units from the observer
    double magnitude = 0;      // visual magnitude (planets; the sun -26.7, the moon -12.7)
};

// The geocentric apparent place of a body at the terrestrial time (days since J2000.0 TT): light time and
// annual aberration for the sun and the planets, the geometric place for the moon.
ApparentPlace GeocentricPlace(SkyBody body, double terrestrialTime);

// A star of the J2000 catalogue at the date: precession, nutation and annual aberration.
ApparentPlace StarPlace(double rightAscension, double declination, double terrestrialTime); // radians

// Greenwich apparent sidereal time, radians, 0 to 2 pi.
double ApparentSiderealTime(const SkyMoment& moment);

// Everything the sky of one drawing needs from the precise sky.
struct PreciseSky {
    double localSiderealTime = 0;       // apparent, radians, 0 to 2 pi
    SkyPosition sun, moon;              // apparent places, the moon's topocentric (degrees, float)
    std::array<SkyPosition, 4> planets; // Venus, Mars, Jupiter, Saturn, with their magnitudes
    std::vector<SkyPosition> stars;     // the star catalogue at the date, in its order
    double sunRadius = 0;               // apparent semi-diameters, radians
    double moonRadius = 0;
    double moonPhaseAngle = 0; // radians at the moon between the sun and the observer, 0 at full moon
    bool moonWaxing = true;    // the moon stands east of the sun in ecliptic longitude
    double moonAge = 0;        // days: the age of a moon of this phase in a mean synodic month
    // The way from the moon to the sun on the sky, in the moon's horizon frame (x toward growing
    // azimuth, y toward the zenith; not refracted): the bright limb faces it.
    double moonToSunX = 0, moonToSunY = 1;
};

// The catalogue's stars are carried by their proper motions (motions, in the catalogue's order;
// none where it is shorter) from their J2000 places to the date, then to their apparent places.
PreciseSky WorkOutPreciseSky(double dayNumber, const GeodeticObserver& observer, std::span<const SkyPosition> catalogue,
                             std::span<const StarMotion> motions = {});

// A J2000 place (degrees) carried by its proper motion over the Julian years, along the great
// circle of its motion; radians.
void MovedPlace(const SkyPosition& place, const StarMotion& motion, double years, double& rightAscension,
                double& declination);

// The sun or the moon alone, placed as WorkOutPreciseSky places it for a drawing of that moment.
struct BodySight {
    double localSiderealTime = 0; // apparent, radians, 0 to 2 pi
    SkyPosition place;            // apparent place, the moon's topocentric (degrees, float)
    double radius = 0;            // apparent semi-diameter, radians
    double illuminated = 1;       // illuminated fraction of the disc, 0 to 1 (1 for the sun)
};
BodySight SightOfBody(SkyBody body, double dayNumber, const GeodeticObserver& observer);

} // namespace kestal
