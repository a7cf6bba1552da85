#include "render/peak_sight.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/angles.h"
#include "core/depth_plane.h"
#include "core/numbers.h"
#include "render/view_geometry.h"

namespace kestal {
namespace {

double RadiansOf(double degrees) { return degrees / 180 * kPi; }
double DegreesOf(double radians) { return radians * 180 / kPi; }

constexpr double kPeakGroundAcross = 800; // metres: the peak's own ground may lie this far from its summit
constexpr double kPeakGroundHeight = 100; // metres above or below the summit
constexpr int kMaxWindowDots = 60;        // dots either side of the summit's dot that are looked at

// The ground drawn at a dot, placed against the summit: how far from the summit it lies across
// the ground and how much higher or lower, from the dot's direction and the depth kept there.
struct GroundAgainstSummit {
    double across = 0; // metres, horizontally
    double above = 0;  // metres, positive where the ground is higher than the summit
};

// A ray bends by the refraction and the Earth curves away: the height of a point at a distance
// and a seen elevation, over the eye's horizontal plane, metres.
double HeightOverTheEye(double distance, double elevation, const ViewSpec& view) {
    const double radius = 2 * view.primeVerticalRadius;
    const double geometric = elevation - view.refractionCoefficient * distance / radius;
    return distance * std::sin(geometric) + distance * distance / radius;
}

GroundAgainstSummit PlaceAgainstSummit(double depth, double azimuthOffset, double elevation, double summitDistance,
                                       double summitElevation, const ViewSpec& view) {
    const double radius = 2 * view.primeVerticalRadius;
    const double geometric = elevation - view.refractionCoefficient * depth / radius;
    const double summitGeometric = summitElevation - view.refractionCoefficient * summitDistance / radius;
    const double along = depth * std::cos(geometric) - summitDistance * std::cos(summitGeometric);
    const double aside = depth * std::cos(geometric) * std::sin(azimuthOffset);
    return {std::hypot(along, aside),
            HeightOverTheEye(depth, elevation, view) - HeightOverTheEye(summitDistance, summitElevation, view)};
}

// How the ground drawn around a summit's dot shows the peak.
struct PeakGround {
    bool seen = false;       // ground of the peak itself is drawn there
    bool hidden = false;     // nearer ground, not the peak's, is drawn at the summit's dot
    int row = 0, column = 0; // the top of the peak's own ground in the picture, when seen
};

// The ground drawn near the summit's dot that belongs to the peak itself: within a few hundred
// metres of the listed summit across the ground (four grid spacings at least, the summit of a grid
// lying up to a node or two from the listed place) and a few tens of metres in height (at least
// half a grid spacing, which a grid's top may lie below a sharp summit, and a dot and a half, the
// height a dot spans at the peak's distance). A massif whose listed point lies behind its own rim
// is seen by its rim. Nearer ground drawn at the summit's dot or just above it hides it; sky
// there, or ground far beyond the summit, tells nothing (a summit beyond the data, or one the
// data draw well below its listed height).
PeakGround FindPeakGround(const DrawnView& drawn, double column, double row, double distance, double elevation) {
    const EngineSettings& settings = drawn.settings;
    const ViewSpec& view = drawn.view;
    const double across = std::max(PeakDepthTolerance(view), kPeakGroundAcross);
    const double height = std::max({kPeakGroundHeight, view.gridSpacing / 2, 1.5 * distance / settings.Vs});
    // The window that can hold such ground: as wide as the distance across seen from the eye, as
    // high as the height, a dot more each way.
    // (A summit at the eye itself gives the widest window.)
    const auto dotsFor = [&](double metres, double dotsPerRadian) {
        return static_cast<int>(std::min<double>(kMaxWindowDots, std::ceil(metres / distance * dotsPerRadian) + 1));
    };
    const int aside = dotsFor(across, settings.Hs), upDown = dotsFor(height, settings.Vs);
    const int dotColumn = NearestInt(column), dotRow = NearestInt(row);

    PeakGround ground;
    double best = 0;
    for (int c = std::max(0, dotColumn - aside); c <= std::min(settings.W - 1, dotColumn + aside); ++c) {
        for (int r = std::max(0, dotRow - upDown); r <= std::min(settings.H - 1, dotRow + upDown); ++r) {
            const double depth = DepthAt(drawn.depth, r, c);
            if (depth == kNoGround) continue;
            const double dotElevation = (r + settings.Yoff - settings.H / 2.0) / settings.Vs;
            const double azimuthOffset = (c - column) / settings.Hs;
            const GroundAgainstSummit place =
                PlaceAgainstSummit(depth, azimuthOffset, dotElevation, distance, elevation, view);
            // Nearer ground hides the summit where it is drawn at the summit's dot or above it.
            const bool coversTheSummit = std::abs(c - dotColumn) <= 1 && (r == dotRow || r == dotRow + 1);
            if (place.across <= across && std::fabs(place.above) <= height) {
                // The highest of the peak's ground, and of that the dot nearest the summit's column.
                const double rank = r - std::fabs(c - column) / (2.0 * aside + 2);
                if (!ground.seen || rank > best) {
                    ground.seen = true;
                    best = rank;
                    ground.row = r;
                    ground.column = c;
                }
            } else if (coversTheSummit && depth < distance) {
                ground.hidden = true;
            }
        }
    }
    if (ground.seen) ground.hidden = false;
    return ground;
}

} // namespace

double PeakDepthTolerance(const ViewSpec& view) { return 4 * view.gridSpacing; }

TerrainSample PeakSample(const ViewSpec& view, const EngineSettings& settings, const PeakPlace& peak) {
    TerrainSample sample;
    sample.latitude = RadiansOf(peak.latitude);
    sample.longitude = RadiansOf(peak.longitude);
    sample.height = static_cast<float>(peak.height);
    if (settings.wgs84Viewpoint) {
        // The list means what the viewpoint's options mean: on WGS84 its places are taken back
        // onto the data's grid by the shifts that carry the grid onto WGS84. Its heights are
        // above sea level, as the terrain's are, on either datum.
        sample.latitude -= view.latitudeShift;
        sample.longitude -= view.longitudeShift;
    }
    ToGeocentric(sample, view);
    return sample;
}

std::vector<PeakSight> SightPeaks(const DrawnView& drawn, const std::vector<PeakPlace>& peaks) {
    std::vector<PeakSight> sights;
    const EngineSettings& settings = drawn.settings;
    const ViewSpec& view = drawn.view;

    for (const PeakPlace& peak : peaks) {
        if (!std::isfinite(peak.latitude) || !std::isfinite(peak.longitude) || !std::isfinite(peak.height)) continue;
        const TerrainSample sample = PeakSample(view, settings, peak);

        // The half of the view a peak lies in is drawn by the passes of that half: north of the
        // viewpoint's latitude the north passes, south of it the south passes.
        const std::uint8_t half = sample.latitude >= view.latitude ? 0 : 1;
        for (const PassFrame& pass : drawn.passes) {
            if (pass.passFlag != half) continue;
            ViewSpec frame = view;
            frame.passFlag = pass.passFlag;
            TerrainSample seen = sample;
            DirectionFromViewpoint(seen, frame, true);
            const double column = PictureX(settings, seen) - pass.Xoff;
            const double row = PictureY(settings, seen) - settings.Yoff;
            const int dotColumn = NearestInt(column), dotRow = NearestInt(row);
            if (dotColumn < 0 || dotColumn >= settings.W || dotRow < 0 || dotRow >= settings.H) continue;
            if (seen.distance > view.farthestDistance) break;

            PeakSight sight;
            sight.peak = peak;
            sight.distance = seen.distance;
            const double eastward = seen.dX * view.east[0] + seen.dY * view.east[1];
            const double northward = seen.dX * view.north[0] + seen.dY * view.north[1] + seen.dZ * view.north[2];
            double azimuth = DegreesOf(std::atan2(eastward, northward));
            if (azimuth < 0) azimuth += 360;
            sight.azimuth = azimuth;
            sight.elevation = DegreesOf(seen.elevation);
            sight.x = column;
            sight.y = (settings.H - 1) - row;
            const PeakGround ground = FindPeakGround(drawn, column, row, seen.distance, seen.elevation);
            sight.visible = ground.seen;
            sight.known = ground.seen || ground.hidden;
            sight.labelX = ground.seen ? ground.column : column;
            sight.labelY = ground.seen ? (settings.H - 1) - ground.row : sight.y;
            sights.push_back(sight);
            break;
        }
    }
    std::stable_sort(sights.begin(), sights.end(), [](const PeakSight& a, const PeakSight& b) { return a.x < b.x; });
    return sights;
}

std::vector<PeakSight> SightPeaks(const DrawingSight& sight, const std::vector<PeakPlace>& peaks) {
    return SightPeaks(DrawnView{sight.settings, sight.view, sight.passes, sight.depth}, peaks);
}

} // namespace kestal
