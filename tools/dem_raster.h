#pragma once
// A raster of heights in memory and its bilinear sampling between pixel centres.

#include <cstddef>
#include <optional>
#include <vector>

namespace kestal::tools {

// A box of latitude and longitude, decimal degrees, north and east positive.
struct GeoBox {
    double south, west, north, east;
    bool Empty() const { return !(south <= north && west <= east); }
};
GeoBox Intersection(const GeoBox& a, const GeoBox& b);

// One band of heights. Pixel (column i, row j), row 0 at the top, covers
// x from originX + i * pixelWidth to originX + (i + 1) * pixelWidth, and y likewise from originY
// with pixelHeight (negative for the usual north-up raster); its value holds at its centre.
struct DemRaster {
    int columns = 0, rows = 0;
    double originX = 0, originY = 0; // the outer corner of pixel (0, 0), in the raster's units
    double pixelWidth = 1, pixelHeight = -1;
    std::vector<float> values;    // rows * columns, row by row from row 0
    std::optional<double> noData; // the value that marks a pixel without data

    float At(int column, int row) const {
        return values[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                      static_cast<std::size_t>(column)];
    }
    bool HasData(int column, int row) const;
    // The box of the pixel centres (x as longitude, y as latitude for a geographic raster).
    GeoBox CentreBox() const;
};

// The height at (x, y), interpolated bilinearly between the four pixel centres around it; NaN
// outside the pixel centres or when a pixel that enters with a weight above zero holds no data.
double SampleBilinear(const DemRaster& raster, double x, double y);

} // namespace kestal::tools
