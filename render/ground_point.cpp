#include "render/ground_point.h"

#include <array>
#include <cmath>

#include "core/angles.h"
#include "core/depth_plane.h"
#include "core/numbers.h"
#include "render/view_geometry.h"

namespace kestal {
namespace {

double DegreesOf(double radians) { return radians * 180 / kPi; }

// A place on the data's grid (radians, metres above sea level) as the drawing projects it: the
// picture's column and row (from the bottom) and the distance from the eye, in the frame of the
// passes that draw its half of the view.
struct Projected {
    double column = 0, row = 0, distance = 0;
    TerrainSample seen;
};
std::optional<Projected> Project(const DrawingSight& sight, double latitude, double longitude, double height) {
    const ViewSpec& view = sight.view;
    TerrainSample sample;
    sample.latitude = latitude;
    sample.longitude = longitude;
    sample.height = static_cast<float>(height);
    ToGeocentric(sample, view);
    // Metres below a float's step count too: the height is solved to a fraction of a metre.
    const double rounding = height - static_cast<double>(sample.height);
    sample.X += rounding * std::cos(latitude + view.latitudeShift) * std::cos(longitude + view.longitudeShift);
    sample.Y += rounding * std::cos(latitude + view.latitudeShift) * std::sin(longitude + view.longitudeShift);
    sample.Z += rounding * std::sin(latitude + view.latitudeShift);
    const std::uint8_t half = latitude >= view.latitude ? 0 : 1;
    for (const PassFrame& pass : sight.passes) {
        if (pass.passFlag != half) continue;
        ViewSpec frame = view;
        frame.passFlag = pass.passFlag;
        Projected projected;
        projected.seen = sample;
        DirectionFromViewpoint(projected.seen, frame, true);
        projected.column = PictureX(sight.settings, projected.seen) - pass.Xoff;
        projected.row = PictureY(sight.settings, projected.seen) - sight.settings.Yoff;
        projected.distance = projected.seen.distance;
        return projected;
    }
    return std::nullopt;
}

// The direction of a dot from the pass frame that covers it: each pass's azimuths run within a
// quarter turn either side of its own axis (north for the north pass, south for the south pass).
bool DirectionOfDot(const DrawingSight& sight, double column, double row, double& azimuth, double& elevation) {
    const EngineSettings& settings = sight.settings;
    elevation = (row + settings.Yoff - settings.H / 2.0) / settings.Vs;
    for (const PassFrame& pass : sight.passes) {
        const double inPass = (column + pass.Xoff - settings.W / 2.0) / settings.Hs;
        if (std::abs(inPass) > kPi / 2 + 1e-9) continue;
        azimuth = pass.passFlag == 0 ? inPass : inPass + kPi;
        return true;
    }
    return false;
}

double Wrapped(double degrees) {
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0 ? degrees + 360 : degrees;
}

} // namespace

std::optional<DotReading> ReadDot(const DrawingSight& sight, double x, double y) {
    const EngineSettings& settings = sight.settings;
    const ViewSpec& view = sight.view;
    const int dotColumn = NearestInt(x), dotRowFromTop = NearestInt(y);
    if (dotColumn < 0 || dotColumn >= settings.W || dotRowFromTop < 0 || dotRowFromTop >= settings.H)
        return std::nullopt;
    const double column = x, row = (settings.H - 1) - y;
    DotReading reading;
    double azimuth = 0, elevation = 0;
    if (!DirectionOfDot(sight, column, row, azimuth, elevation)) return std::nullopt;
    reading.azimuth = Wrapped(DegreesOf(azimuth));
    reading.elevation = DegreesOf(elevation);

    const int depthRow = (settings.H - 1) - dotRowFromTop;
    const auto& depthRows = sight.depth[static_cast<std::size_t>(depthRow)];
    if (static_cast<std::size_t>(dotColumn) >= depthRows.size()) return reading;
    const double distance = depthRows[static_cast<std::size_t>(dotColumn)];
    if (!std::isfinite(distance) || distance <= 0) return reading;

    // A first place: the distance along the dot's direction over a sphere, the refraction taken
    // off the elevation; then Newton's steps on the drawing's own projection.
    const double radius = view.primeVerticalRadius > 0 ? view.primeVerticalRadius : 6371000.0;
    const double trueElevation = elevation - view.refractionCoefficient * distance / (2 * radius);
    const double across = distance * std::cos(trueElevation) / radius;
    double latitude = std::asin(std::sin(view.latitude) * std::cos(across) +
                                std::cos(view.latitude) * std::sin(across) * std::cos(azimuth));
    double longitude = view.longitude + std::atan2(std::sin(azimuth) * std::sin(across) * std::cos(view.latitude),
                                                   std::cos(across) - std::sin(view.latitude) * std::sin(latitude));
    double height = view.height + distance * std::sin(trueElevation) + distance * distance / (2 * radius);

    constexpr double kAngleStep = 1e-7, kHeightStep = 0.5; // radians (about 0.6 m), metres
    bool solved = false;
    for (int step = 0; step < 12 && !solved; ++step) {
        const std::optional<Projected> at = Project(sight, latitude, longitude, height);
        if (!at) return reading;
        const std::array<double, 3> residual = {at->column - column, at->row - row, at->distance - distance};
        if (std::abs(residual[0]) < 1e-4 && std::abs(residual[1]) < 1e-4 && std::abs(residual[2]) < 1e-3) {
            solved = true;
            break;
        }
        const std::optional<Projected> byLatitude = Project(sight, latitude + kAngleStep, longitude, height);
        const std::optional<Projected> byLongitude = Project(sight, latitude, longitude + kAngleStep, height);
        const std::optional<Projected> byHeight = Project(sight, latitude, longitude, height + kHeightStep);
        if (!byLatitude || !byLongitude || !byHeight) return reading;
        // Columns of the Jacobian: how column, row and distance change with each unknown.
        const double J[3][3] = {
            {(byLatitude->column - at->column) / kAngleStep, (byLongitude->column - at->column) / kAngleStep,
             (byHeight->column - at->column) / kHeightStep},
            {(byLatitude->row - at->row) / kAngleStep, (byLongitude->row - at->row) / kAngleStep,
             (byHeight->row - at->row) / kHeightStep},
            {(byLatitude->distance - at->distance) / kAngleStep, (byLongitude->distance - at->distance) / kAngleStep,
             (byHeight->distance - at->distance) / kHeightStep},
        };
        const double determinant = J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) -
                                   J[0][1] * (J[1][0] * J[2][2] - J[1][2] * J[2][0]) +
                                   J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
        if (!std::isfinite(determinant) || std::abs(determinant) < 1e-30) return reading;
        // Cramer's rule for J * delta = residual.
        auto solve = [&](int unknown) {
            double m[3][3];
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) m[r][c] = c == unknown ? residual[static_cast<std::size_t>(r)] : J[r][c];
            return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                    m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                    m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) /
                   determinant;
        };
        latitude -= solve(0);
        longitude -= solve(1);
        height -= solve(2);
    }
    if (!solved) {
        const std::optional<Projected> at = Project(sight, latitude, longitude, height);
        if (!at || std::abs(at->column - column) > 0.01 || std::abs(at->row - row) > 0.01 ||
            std::abs(at->distance - distance) > 0.5)
            return reading;
    }
    const std::optional<Projected> at = Project(sight, latitude, longitude, height);
    if (!at) return reading;
    reading.ground = true;
    const TerrainSample& seen = at->seen;
    const double eastward = seen.dX * view.east[0] + seen.dY * view.east[1];
    const double northward = seen.dX * view.north[0] + seen.dY * view.north[1] + seen.dZ * view.north[2];
    reading.azimuth = Wrapped(DegreesOf(std::atan2(eastward, northward)));
    reading.elevation = DegreesOf(seen.elevation);
    // The grid is on the data's datum; a viewpoint given on WGS84 is read back on WGS84.
    if (settings.wgs84Viewpoint) {
        latitude += view.latitudeShift;
        longitude += view.longitudeShift;
    }
    reading.latitude = DegreesOf(latitude);
    reading.longitude = DegreesOf(longitude);
    reading.height = height;
    reading.distance = at->distance;
    return reading;
}

} // namespace kestal
