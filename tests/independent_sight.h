#pragma once
// Where a point is seen from an eye, worked out on the WGS84 ellipsoid without the engine's code:
// the tests' yardstick for the engine's projection.

#include <cmath>
#include <numbers>

namespace kestal::independent {

inline constexpr double kPi = std::numbers::pi;
inline double Radians(double degrees) { return degrees / 180 * kPi; }

// ---------------------------------------------------------------------------------------------
// Points on the WGS84 ellipsoid and their directions from an eye.

inline constexpr double kWgs84SemiMajor = 6378137.0; // metres
inline constexpr double kWgs84Flattening = 1 / 298.257223563;
inline constexpr double kWgs84E2 = kWgs84Flattening * (2 - kWgs84Flattening);
// Height of the geoid above the ellipsoid around Mt Fuji, metres: heights above sea level become
// ellipsoidal heights by adding it (it lifts the eye and the summit alike).
inline constexpr double kGeoidHeight = 39;
inline constexpr double kRefraction = 0.133; // the engine's default coefficient

struct GeodeticPoint {
    double latitude, longitude; // degrees, WGS84
    double height;              // metres above sea level
};

inline double PrimeVerticalRadius(double latitude) {
    const double s = std::sin(Radians(latitude));
    return kWgs84SemiMajor / std::sqrt(1 - kWgs84E2 * s * s);
}
inline double MeridianRadius(double latitude) {
    const double s = std::sin(Radians(latitude));
    return kWgs84SemiMajor * (1 - kWgs84E2) / std::pow(1 - kWgs84E2 * s * s, 1.5);
}

struct Vector3 {
    double x, y, z;
};

inline Vector3 EarthCentred(const GeodeticPoint& p) {
    const double phi = Radians(p.latitude), lambda = Radians(p.longitude);
    const double n = PrimeVerticalRadius(p.latitude), h = p.height + kGeoidHeight;
    return {(n + h) * std::cos(phi) * std::cos(lambda), (n + h) * std::cos(phi) * std::sin(lambda),
            (n * (1 - kWgs84E2) + h) * std::sin(phi)};
}

struct Sight {
    double azimuth;   // radians from north through east
    double elevation; // radians above the eye's horizon plane, refraction included
    double distance;  // metres, straight line
};

// The target seen from the eye: its direction in the eye's east-north-up frame, lifted by the
// refraction of a ray of that length (coefficient k over the mean of the two radii of curvature).
inline Sight SightOf(const GeodeticPoint& eye, const GeodeticPoint& target) {
    const Vector3 e = EarthCentred(eye), t = EarthCentred(target);
    const double dx = t.x - e.x, dy = t.y - e.y, dz = t.z - e.z;
    const double phi = Radians(eye.latitude), lambda = Radians(eye.longitude);
    const double east = -std::sin(lambda) * dx + std::cos(lambda) * dy;
    const double north =
        -std::sin(phi) * std::cos(lambda) * dx - std::sin(phi) * std::sin(lambda) * dy + std::cos(phi) * dz;
    const double up =
        std::cos(phi) * std::cos(lambda) * dx + std::cos(phi) * std::sin(lambda) * dy + std::sin(phi) * dz;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double lift =
        kRefraction * distance / (PrimeVerticalRadius(eye.latitude) + PrimeVerticalRadius(target.latitude));
    return {std::atan2(east, north), std::asin(up / distance) + lift, distance};
}

// Column and row (row 0 at the bottom) of a direction in a cylindrical panorama W dots wide over
// pictureAngle degrees, centred on bearing and centreElevation (degrees), before rounding to dots.
// The centre's offsets are whole dots, as the engine keeps them.
struct PanoramaFrame {
    int W = 640, H = 160;
    double pictureAngle = 60, bearing = 0, centreElevation = -1.5;
    double DotsPerRadian() const { return W * (180 / kPi) / pictureAngle; }
    double Column(double azimuth) const {
        return azimuth * DotsPerRadian() + W / 2.0 - std::nearbyint(W / pictureAngle * bearing);
    }
    double Row(double elevation) const {
        return elevation * DotsPerRadian() + H / 2.0 - std::nearbyint(W / pictureAngle * centreElevation);
    }
};

} // namespace kestal::independent
