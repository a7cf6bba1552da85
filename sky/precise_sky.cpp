/*
 * Turns a day number and an observer into apparent places of the sun, moon, planets and catalogue
 * stars. SkyMomentOf yields two time scales: terrestrial time builds a DateFrame, shared by
 * everything placed at one moment, and universal time drives the sidereal angle. A body's vector
 * passes through BodyPlace, ToDate and PlaceOf to a geocentric place, from which the observer's
 * own position is then subtracted. Vectors stay in astronomical units and angles in radians until
 * ToSkyPosition makes degrees.
 */
#include "sky/precise_sky.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include <erfa.h>
#include <erfam.h>

#include "core/angles.h"
#include "sky/sky_light.h"

namespace kestal {

namespace {

constexpr double kDegree = kPi / 180;
constexpr double kLightDay = ERFA_CMPS * ERFA_DAYSEC / ERFA_DAU; // speed of light, au per day
constexpr double kSunRadiusAtOneAu = 959.63 / 3600 * kDegree;    // radians
constexpr double kMoonRadiusMetres = 1737.4e3;

// Terrestrial time minus universal time, seconds: observed to 2025, predicted after.
struct LeadRow {
    double year;
    double seconds;
};
// Years must rise from row to row, since TerrestrialTimeLead searches forward and divides by the
// gap between neighbours.
constexpr LeadRow kTimeLead[] = {
    // year, TT - UT in seconds
    {1900, -2.79}, {1905, 3.86},  {1910, 10.46}, {1915, 17.20}, {1920, 21.16}, {1925, 23.62}, {1930, 24.02},
    {1935, 23.93}, {1940, 24.33}, {1945, 26.77}, {1950, 29.15}, {1955, 31.07}, {1960, 33.15}, {1965, 35.73},
    {1970, 40.18}, {1975, 45.48}, {1980, 50.54}, {1985, 54.34}, {1990, 56.86}, {1995, 60.78}, {2000, 63.83},
    {2005, 64.69}, {2010, 66.07}, {2015, 67.64}, {2020, 69.36}, {2025, 69.10}, {2030, 70.0},  {2040, 72.0},
    {2050, 75.0},  {2075, 85.0},  {2100, 100.0},
};

// The long-term growth of the lead, seconds, from the tidal slowing of the Earth's rotation.
double LongTermLead(double year) {
    // The parabola has its vertex at 1820, so 2100 gives 32 * 2.8 * 2.8 = 250.88.
    // TerrestrialTimeLead uses differences of it.
    const double centuries = (year - 1820) / 100;
    return 32 * centuries * centuries;
}

// Saturn's ring plane: its pole on the J2000 equator, radians.
constexpr double kRingPoleRa = 40.589 * kDegree, kRingPoleDec = 83.537 * kDegree;

struct Vector {
    double x = 0, y = 0, z = 0;
};
Vector operator-(Vector a, Vector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector operator*(double k, Vector a) { return {k * a.x, k * a.y, k * a.z}; }
double Dot(Vector a, Vector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(Vector a) { return std::sqrt(Dot(a, a)); }
Vector FromArray(const double p[3]) { return {p[0], p[1], p[2]}; }
double AngleBetween(Vector a, Vector b) {
    // Rounding can push the cosine of nearly parallel vectors past 1, where acos gives no number.
    // Neither vector may have zero length.
    return std::acos(std::clamp(Dot(a, b) / (Length(a) * Length(b)), -1.0, 1.0));
}

// The frame of one date: bias-precession-nutation, the Earth's heliocentric place and its
// barycentric velocity for the aberration.
struct DateFrame {
    double terrestrialTime = 0; // days since J2000 (TT)
    double npb[3][3]{};
    Vector earthHeliocentric;  // au, ICRS axes
    double velocity[3]{};      // the Earth's barycentric velocity in units of c
    double inverseLorentz = 1; // sqrt(1 - v^2)
};

DateFrame FrameOf(double terrestrialTime) {
    DateFrame frame;
    frame.terrestrialTime = terrestrialTime;
    eraPnm06a(ERFA_DJ00, terrestrialTime, frame.npb);
    double pvh[2][3], pvb[2][3];
    eraEpv00(ERFA_DJ00, terrestrialTime, pvh, pvb);
    frame.earthHeliocentric = FromArray(pvh[0]);
    double speedSquared = 0;
    for (int i = 0; i < 3; ++i) {
        // ERFA gives the velocity in au per day; the Earth's 0.0172 or so becomes about 0.0001 of
        // c.
        frame.velocity[i] = pvb[1][i] / kLightDay;
        speedSquared += frame.velocity[i] * frame.velocity[i];
    }
    frame.inverseLorentz = std::sqrt(1 - speedSquared);
    return frame;
}

// A direction in the ICRS (as seen from the Earth's centre), turned for the annual aberration and
// carried to the true equator and equinox of the date.
Vector ToDate(const DateFrame& frame, Vector direction, bool aberration) {
    double p[3] = {direction.x, direction.y, direction.z};
    const double length = Length(direction);
    // eraAb needs a unit vector, so the length is taken out here and put back on return, which
    // keeps the distance.
    for (double& c : p) c /= length;
    // The aberration comes before the rotation because the Earth's velocity is on the ICRS axes,
    // like the direction.
    if (aberration) {
        double seen[3];
        double velocity[3] = {frame.velocity[0], frame.velocity[1], frame.velocity[2]};
        eraAb(p, velocity, Length(frame.earthHeliocentric), frame.inverseLorentz, seen);
        std::copy(std::begin(seen), std::end(seen), std::begin(p));
    }
    double q[3];
    double npb[3][3];
    std::copy(&frame.npb[0][0], &frame.npb[0][0] + 9, &npb[0][0]);
    eraRxp(npb, p, q);
    return length * Vector{q[0], q[1], q[2]};
}

ApparentPlace PlaceOf(Vector ofDate, double magnitude) {
    double p[3] = {ofDate.x, ofDate.y, ofDate.z};
    ApparentPlace place;
    eraC2s(p, &place.rightAscension, &place.declination);
    place.rightAscension = eraAnp(place.rightAscension);
    place.distance = Length(ofDate);
    place.magnitude = magnitude;
    return place;
}

Vector VectorOf(const ApparentPlace& place) {
    double p[3];
    eraS2c(place.rightAscension, place.declination, p);
    return place.distance * FromArray(p);
}

// The planets' visual magnitudes from their distances to the sun r and to the Earth d (au) and the
// phase angle i (degrees).
double PlanetMagnitude(SkyBody body, double r, double d, double i, double sinRingTilt) {
    // Zero at 1 au from both. Mars at r = 1.5, d = 0.5 gets 5 * log10(0.75) = -0.62, so -2.14 at
    // zero phase angle.
    const double distances = 5 * std::log10(r * d);
    switch (body) {
    case SkyBody::Venus: return -4.40 + distances + 0.0009 * i + 0.000239 * i * i - 0.00000065 * i * i * i;
    case SkyBody::Mars: return -1.52 + distances + 0.016 * i;
    case SkyBody::Jupiter: return -9.40 + distances + 0.005 * i;
    case SkyBody::Saturn: {
        // The rings brighten Saturn whichever face is seen, so the sign is dropped; s = 0.45 adds
        // -1.17 + 0.25 = -0.92 magnitudes.
        const double s = std::abs(sinRingTilt);
        return -8.88 + distances + 0.044 * i - 2.60 * s + 1.25 * s * s;
    }
    default: return 0;
    }
}

int PlanetNumber(SkyBody body) {
    switch (body) {
    case SkyBody::Venus: return 2;
    case SkyBody::Mars: return 4;
    case SkyBody::Jupiter: return 5;
    default: return 6;
    }
}

ApparentPlace BodyPlace(const DateFrame& frame, SkyBody body) {
    if (body == SkyBody::Moon) {
        double pv[2][3];
        // eraMoon98 is already centred on the Earth, so the Earth's heliocentric place is not
        // subtracted.
        eraMoon98(ERFA_DJ00, frame.terrestrialTime, pv);
        return PlaceOf(ToDate(frame, FromArray(pv[0]), false), -12.7);
    }
    if (body == SkyBody::Sun) {
        return PlaceOf(ToDate(frame, -1.0 * frame.earthHeliocentric, true), -26.7);
    }
    // A planet where it was when the light now arriving left it.
    Vector heliocentric, geocentric;
    double lightTime = 0;
    // Each pass looks the planet up earlier by the light time found before, while the Earth stays
    // at the moment of arrival. Jupiter at 5 au gives 5 / 173.14 = 0.029 days, about 42 minutes,
    // in which it moves so little that three passes settle it.
    for (int pass = 0; pass < 3; ++pass) {
        double pv[2][3];
        eraPlan94(ERFA_DJ00, frame.terrestrialTime - lightTime, PlanetNumber(body), pv);
        heliocentric = FromArray(pv[0]);
        geocentric = heliocentric - frame.earthHeliocentric;
        lightTime = Length(geocentric) / kLightDay;
    }
    const double phaseAngle = AngleBetween(heliocentric, geocentric) / kDegree;
    double pole[3];
    eraS2c(kRingPoleRa, kRingPoleDec, pole);
    // The minus sign makes the line run from the planet to the Earth. The vector is taken before
    // ToDate because the pole is on J2000 axes. Only Saturn's magnitude uses the result.
    const double sinRingTilt = -Dot(FromArray(pole), geocentric) / Length(geocentric);
    const double magnitude = PlanetMagnitude(body, Length(heliocentric), Length(geocentric), phaseAngle, sinRingTilt);
    return PlaceOf(ToDate(frame, geocentric, true), magnitude);
}

SkyPosition ToSkyPosition(const ApparentPlace& place) {
    SkyPosition position;
    position.rightAscension = static_cast<float>(place.rightAscension / kDegree);
    position.declination = static_cast<float>(place.declination / kDegree);
    position.magnitude = static_cast<float>(place.magnitude);
    return position;
}

// Ecliptic longitude of the date of a vector on the true equator of the date, radians.
double EclipticLongitude(Vector v, double obliquity) {
    return eraAnp(std::atan2(v.y * std::cos(obliquity) + v.z * std::sin(obliquity), v.x));
}

// Azimuth (from north through east) and altitude, radians, without refraction.
struct Horizon {
    double azimuth = 0, altitude = 0;
};
Horizon HorizonOf(const ApparentPlace& place, double latitude, double localSiderealTime) {
    const double hourAngle = localSiderealTime - place.rightAscension;
    const double d = place.declination;
    Horizon h;
    h.altitude = std::asin(std::sin(latitude) * std::sin(d) + std::cos(latitude) * std::cos(d) * std::cos(hourAngle));
    // The azimuth runs from -pi to pi: a body on the equator six hours past the meridian gives
    // atan2(-1, 0), -90 degrees, which is west. WorkOutPreciseSky uses differences inside sines
    // and cosines, so the range does no harm.
    h.azimuth = std::atan2(-std::cos(d) * std::sin(hourAngle),
                           std::sin(d) * std::cos(latitude) - std::cos(d) * std::sin(latitude) * std::cos(hourAngle));
    return h;
}

// The observer on the true equator of the date (polar motion left out), au.
Vector StationOf(const GeodeticObserver& observer, double sidereal) {
    double fixed[3];
    // The result is in metres on axes that turn with the Earth and already includes the longitude.
    // The turn below therefore needs Greenwich sidereal time; local time would count the longitude
    // twice.
    eraGd2gc(ERFA_WGS84, observer.longitude, observer.latitude, observer.height, fixed);
    const double c = std::cos(sidereal), s = std::sin(sidereal);
    return (1 / ERFA_DAU) * Vector{fixed[0] * c - fixed[1] * s, fixed[0] * s + fixed[1] * c, fixed[2]};
}

} // namespace

double TerrestrialTimeLead(double year) {
    const LeadRow& first = kTimeLead[0];
    const LeadRow& last = kTimeLead[std::size(kTimeLead) - 1];
    // At 1900 the two parabola values cancel, so the curve joins the table without a jump. The
    // negated test also catches a year that is not a number, which comes back as such.
    if (!(year > first.year)) return first.seconds + LongTermLead(year) - LongTermLead(first.year);
    if (!(year < last.year)) return last.seconds + LongTermLead(year) - LongTermLead(last.year);
    // Starting at 1 ensures a row before i, and the test on the last year ensures the search ends.
    // For 2022 it stops at 2025: 69.36 - 0.26 * 2 / 5 = 69.256.
    std::size_t i = 1;
    while (kTimeLead[i].year < year) ++i;
    const LeadRow& a = kTimeLead[i - 1];
    const LeadRow& b = kTimeLead[i];
    return a.seconds + (b.seconds - a.seconds) * (year - a.year) / (b.year - a.year);
}

SkyMoment SkyMomentOf(double dayNumber) {
    SkyMoment moment;
    moment.universalTime = dayNumber;
    const double year = 2000 + dayNumber / 365.25;
    moment.terrestrialTime = dayNumber + TerrestrialTimeLead(year) / ERFA_DAYSEC;
    return moment;
}

ApparentPlace GeocentricPlace(SkyBody body, double terrestrialTime) {
    return BodyPlace(FrameOf(terrestrialTime), body);
}

ApparentPlace StarPlace(double rightAscension, double declination, double terrestrialTime) {
    const DateFrame frame = FrameOf(terrestrialTime);
    double p[3];
    eraS2c(rightAscension, declination, p);
    return PlaceOf(ToDate(frame, FromArray(p), true), 0);
}

double ApparentSiderealTime(const SkyMoment& moment) {
    // Universal time carries the Earth's turning, terrestrial time the precession and nutation.
    return eraGst06a(ERFA_DJ00, moment.universalTime, ERFA_DJ00, moment.terrestrialTime);
}

void MovedPlace(const SkyPosition& place, const StarMotion& motion, double years, double& rightAscension,
                double& declination) {
    const double alpha = place.rightAscension * kDegree, delta = place.declination * kDegree;
    double p[3];
    eraS2c(alpha, delta, p);
    // The unit vectors toward the east and the north at the place, and the way moved (radians).
    const double east[3] = {-std::sin(alpha), std::cos(alpha), 0};
    const double north[3] = {-std::sin(delta) * std::cos(alpha), -std::sin(delta) * std::sin(alpha), std::cos(delta)};
    const double masToRadians = kDegree / 3.6e6;
    // The eastward motion is an arc on the sky, not a change of right ascension, so no cosine of
    // the declination enters. 100 mas a year over 24 years makes 2.4 arcseconds.
    const double e = motion.east * masToRadians * years, n = motion.north * masToRadians * years;
    const double length = std::hypot(e, n);
    // With no motion the division by length would be 0 / 0, so p stays as it is. Otherwise p turns
    // toward a unit vector at right angles to it and keeps length 1.
    if (length > 0) {
        // Along the great circle through the place in the motion's direction.
        for (int i = 0; i < 3; ++i)
            p[i] = std::cos(length) * p[i] + std::sin(length) * (e * east[i] + n * north[i]) / length;
    }
    eraC2s(p, &rightAscension, &declination);
    rightAscension = eraAnp(rightAscension);
}

PreciseSky WorkOutPreciseSky(double dayNumber, const GeodeticObserver& observer, std::span<const SkyPosition> catalogue,
                             std::span<const StarMotion> motions) {
    const SkyMoment moment = SkyMomentOf(dayNumber);
    const DateFrame frame = FrameOf(moment.terrestrialTime);
    const double sidereal = ApparentSiderealTime(moment);

    PreciseSky sky;
    sky.localSiderealTime = eraAnp(sidereal + observer.longitude);

    const Vector station = StationOf(observer, sidereal);
    // Moves a place from the Earth's centre to the observer, which shifts the moon by up to about
    // a degree. Stars must not pass through it: their vectors have length 1, which would count as
    // 1 au.
    const auto fromStation = [&station](const ApparentPlace& geocentric) {
        ApparentPlace place = PlaceOf(VectorOf(geocentric) - station, geocentric.magnitude);
        return place;
    };

    const ApparentPlace sun = fromStation(BodyPlace(frame, SkyBody::Sun));
    const ApparentPlace moon = fromStation(BodyPlace(frame, SkyBody::Moon));
    sky.sun = ToSkyPosition(sun);
    sky.moon = ToSkyPosition(moon);
    sky.sunRadius = kSunRadiusAtOneAu / sun.distance;
    sky.moonRadius = std::asin(kMoonRadiusMetres / (moon.distance * ERFA_DAU));

    const SkyBody planets[] = {SkyBody::Venus, SkyBody::Mars, SkyBody::Jupiter, SkyBody::Saturn};
    for (std::size_t i = 0; i < std::size(planets); ++i) {
        sky.planets[i] = ToSkyPosition(fromStation(BodyPlace(frame, planets[i])));
    }

    // The phase: the angle at the moon between the sun and the observer, and which side of the
    // sun the moon stands on.
    const Vector sunVector = VectorOf(sun), moonVector = VectorOf(moon);
    sky.moonPhaseAngle = AngleBetween(sunVector - moonVector, -1.0 * moonVector);
    const double obliquity = eraObl06(ERFA_DJ00, moment.terrestrialTime);
    // Wrapping to 0 to 2 pi keeps the test below right when one longitude has passed 0: the sun at
    // 350 degrees and the moon at 10 give 20, so waxing.
    const double elongation =
        eraAnp(EclipticLongitude(moonVector, obliquity) - EclipticLongitude(sunVector, obliquity));
    sky.moonWaxing = elongation < kPi;
    // The phase angle falls from pi at new moon to 0 at full, then rises again, so the side of the
    // sun must pick the half. At pi / 2 the age is a quarter of the month waxing, three quarters
    // waning.
    sky.moonAge = sky.moonWaxing ? kHalfSynodicMonth * (kPi - sky.moonPhaseAngle) / kPi
                                 : kHalfSynodicMonth * (kPi + sky.moonPhaseAngle) / kPi;

    const Horizon moonHorizon = HorizonOf(moon, observer.latitude, sky.localSiderealTime);
    const Horizon sunHorizon = HorizonOf(sun, observer.latitude, sky.localSiderealTime);
    const double dA = sunHorizon.azimuth - moonHorizon.azimuth;
    // The sun's direction projected on the plane touching the sky at the moon; the pair's length
    // is the sine of their separation, not 1. With equal azimuths, the sun at -10 degrees and the
    // moon at 30, y is sin(-40 degrees) = -0.64, straight down.
    sky.moonToSunX = std::cos(sunHorizon.altitude) * std::sin(dA);
    sky.moonToSunY = std::sin(sunHorizon.altitude) * std::cos(moonHorizon.altitude) -
                     std::cos(sunHorizon.altitude) * std::sin(moonHorizon.altitude) * std::cos(dA);

    sky.stars.reserve(catalogue.size());
    const double years = moment.terrestrialTime / 365.25; // Julian years since J2000.0
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const SkyPosition& star = catalogue[i];
        double alpha = 0, delta = 0;
        MovedPlace(star, i < motions.size() ? motions[i] : StarMotion{}, years, alpha, delta);
        double p[3];
        eraS2c(alpha, delta, p);
        SkyPosition place = ToSkyPosition(PlaceOf(ToDate(frame, FromArray(p), true), 0));
        // PlaceOf was given 0, so the catalogue's magnitude is put back.
        place.magnitude = star.magnitude;
        sky.stars.push_back(place);
    }
    return sky;
}

// Repeats the steps of WorkOutPreciseSky without planets and stars; the two must change together
// to keep agreeing. body must be the sun or the moon, since whatever is not the moon takes the
// sun's branch.
BodySight SightOfBody(SkyBody body, double dayNumber, const GeodeticObserver& observer) {
    const SkyMoment moment = SkyMomentOf(dayNumber);
    const DateFrame frame = FrameOf(moment.terrestrialTime);
    const double sidereal = ApparentSiderealTime(moment);
    const Vector station = StationOf(observer, sidereal);
    const auto fromStation = [&station](const ApparentPlace& geocentric) {
        return PlaceOf(VectorOf(geocentric) - station, geocentric.magnitude);
    };

    BodySight sight;
    sight.localSiderealTime = eraAnp(sidereal + observer.longitude);
    const ApparentPlace sun = fromStation(BodyPlace(frame, SkyBody::Sun));
    if (body == SkyBody::Moon) {
        const ApparentPlace moon = fromStation(BodyPlace(frame, SkyBody::Moon));
        sight.place = ToSkyPosition(moon);
        sight.radius = std::asin(kMoonRadiusMetres / (moon.distance * ERFA_DAU));
        const Vector moonVector = VectorOf(moon);
        const double phaseAngle = AngleBetween(VectorOf(sun) - moonVector, -1.0 * moonVector);
        // Full moon, angle 0, gives 1; a right angle gives 0.5; new moon, pi, gives 0.
        sight.illuminated = (1 + std::cos(phaseAngle)) / 2;
    } else {
        sight.place = ToSkyPosition(sun);
        sight.radius = kSunRadiusAtOneAu / sun.distance;
    }
    return sight;
}

} // namespace kestal
