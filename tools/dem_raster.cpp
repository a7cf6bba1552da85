#include "tools/dem_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestal::tools {

namespace {

// Positions closer than this to the outermost pixel centres (in pixels) count as on them, so that
// a node that falls on the last centre up to rounding is still sampled.
constexpr double kEdgeTolerance = 1e-6;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

GeoBox Intersection(const GeoBox& a, const GeoBox& b) {
    return {std::max(a.south, b.south), std::max(a.west, b.west), std::min(a.north, b.north), std::min(a.east, b.east)};
}

bool DemRaster::HasData(int column, int row) const {
    const float v = At(column, row);
    if (std::isnan(v)) return false;
    return !noData || v != static_cast<float>(*noData);
}

GeoBox DemRaster::CentreBox() const {
    const double x0 = originX + 0.5 * pixelWidth, x1 = originX + (columns - 0.5) * pixelWidth;
    const double y0 = originY + 0.5 * pixelHeight, y1 = originY + (rows - 0.5) * pixelHeight;
    return {std::min(y0, y1), std::min(x0, x1), std::max(y0, y1), std::max(x0, x1)};
}

double SampleBilinear(const DemRaster& raster, double x, double y) {
    if (raster.columns <= 0 || raster.rows <= 0) return kNaN;
    // Position in pixels, measured from the centre of pixel (0, 0).
    double px = (x - raster.originX) / raster.pixelWidth - 0.5;
    double py = (y - raster.originY) / raster.pixelHeight - 0.5;
    if (!(px >= -kEdgeTolerance && px <= raster.columns - 1 + kEdgeTolerance)) return kNaN;
    if (!(py >= -kEdgeTolerance && py <= raster.rows - 1 + kEdgeTolerance)) return kNaN;
    px = std::clamp(px, 0.0, static_cast<double>(raster.columns - 1));
    py = std::clamp(py, 0.0, static_cast<double>(raster.rows - 1));
    const int i0 = std::min(static_cast<int>(px), std::max(raster.columns - 2, 0));
    const int j0 = std::min(static_cast<int>(py), std::max(raster.rows - 2, 0));
    const double fx = px - i0, fy = py - j0;

    double sum = 0;
    const double weights[2][2] = {{(1 - fx) * (1 - fy), fx * (1 - fy)}, {(1 - fx) * fy, fx * fy}};
    for (int dj = 0; dj < 2; ++dj)
        for (int di = 0; di < 2; ++di) {
            const double w = weights[dj][di];
            if (w == 0) continue;
            if (!raster.HasData(i0 + di, j0 + dj)) return kNaN;
            sum += w * raster.At(i0 + di, j0 + dj);
        }
    return sum;
}

} // namespace kestal::tools
