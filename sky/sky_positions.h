#pragma once
// Positions in the sky for the drawing's time: local sidereal time, the fitted series of the sun,
// the moon, Mars, Jupiter and Saturn, and the conversion to azimuth and altitude for the observer.

#include "core/engine_state.h"

namespace kestal {

// The date and the observer of one drawing.
struct ObserverTime {
    CalendarRecord calendar; // kept with the record; no computation here reads it
    double longitude = 0;    // radians, east positive
    double latitude = 0;     // radians, north positive
    double cosLatitude = 1, sinLatitude = 0;
    double siderealTime = 0; // local sidereal time, radians, 0 to 2 pi
};

// An equatorial position and the object's brightness.
struct SkyPosition {
    float rightAscension = 0; // degrees, 0 to 360
    float declination = 0;    // degrees
    float magnitude = 0;      // visual magnitude
};

// A star's proper motion on the sky: milliarcseconds a year eastward (the motion in right ascension
// times the cosine of the declination) and northward.
struct StarMotion {
    double east = 0, north = 0;
};

// A position above the observer's horizon.
struct HorizontalPosition {
    double azimuth = 0;  // radians from north through east, 0 to 2 pi
    double altitude = 0; // radians above the horizon, refraction included
};

void SetObserverLongitude(ObserverTime& observer, double longitude);
void SetObserverLatitude(ObserverTime& observer, double latitude);
// Stores the local sidereal time for dayNumber (days since 2000-01-01 12:00 UT) and returns the
// modified Julian date.
double SiderealTime(ObserverTime& observer, double longitude, double dayNumber);

// The series take the series time t: days since 1993-12-31 0:00 UT (day number + 2192.5).
constexpr double kSeriesEpochMjd = 49352; // modified Julian date of t = 0
SkyPosition SunPosition(double t);
SkyPosition MoonPosition(double t);
SkyPosition MarsPosition(double t);
SkyPosition JupiterPosition(double t);
SkyPosition SaturnPosition(double t);

// The position seen from the observer; moon adds the moon's parallax; viewHeight is metres above
// sea level and weakens the refraction.
HorizontalPosition EquatorialToHorizontal(const ObserverTime& observer, const SkyPosition& position, bool moon,
                                          double viewHeight);

} // namespace kestal
