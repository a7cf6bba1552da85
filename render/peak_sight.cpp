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

// Whether the ground drawn at the dot, or at a dot next to it, is not nearer than the peak by more
// than the tolerance. A summit drawn as the top corner of a quad may sit a dot off its projected
// place, with sky or the summit's own ground on the dot itself.
bool GroundShowsPeak(const ImagePlanes& picture, int W, int H, int row, int column, double distance,
                     double tolerance) {
    for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
            const int r = row + dr, c = column + dc;
            if (r < 0 || r >= H || c < 0 || c >= W) continue;
            if (DepthAt(picture, r, c) >= distance - tolerance) return true;
        }
    }
    return false;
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

std::vector<PeakSight> SightPeaks(const Engine& engine, const std::vector<PeakPlace>& peaks) {
    std::vector<PeakSight> sights;
    if (!engine.view) return sights;
    const EngineSettings& settings = engine.settings;
    const ViewSpec& view = *engine.view;
    const double tolerance = PeakDepthTolerance(view);

    for (const PeakPlace& peak : peaks) {
        if (!std::isfinite(peak.latitude) || !std::isfinite(peak.longitude) || !std::isfinite(peak.height)) continue;
        const TerrainSample sample = PeakSample(view, settings, peak);

        // The half of the view a peak lies in is drawn by the passes of that half: north of the
        // viewpoint's latitude the north passes, south of it the south passes.
        const std::uint8_t half = sample.latitude >= view.latitude ? 0 : 1;
        for (const PassFrame& pass : engine.render.passes) {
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
            sight.visible = GroundShowsPeak(engine.picture, settings.W, settings.H, dotRow, dotColumn, seen.distance,
                                            tolerance);
            sights.push_back(sight);
            break;
        }
    }
    std::stable_sort(sights.begin(), sights.end(),
                     [](const PeakSight& a, const PeakSight& b) { return a.x < b.x; });
    return sights;
}

} // namespace kestal
