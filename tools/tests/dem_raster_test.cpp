/*
 * Checks bilinear sampling of a height raster and the box spanned by its pixel centres.
 * PlaneRaster builds a small raster from the formula in Plane, and the tables of points are
 * sampled from it and compared with the same formula. Points beyond the outermost centres, or
 * drawing on a pixel without data, must give NaN.
 */
#include "tools/dem_raster.h"

#include <cmath>

#include <gtest/gtest.h>

namespace kestal::tools {
namespace {

// A 4 x 3 raster of 1-unit pixels, origin (10, 20) at its top-left corner, rows going down (y
// decreasing). Pixel centres are at x = 10.5 .. 13.5 and y = 19.5 .. 17.5; each pixel holds the
// plane below at its centre, which bilinear interpolation reproduces exactly.
double Plane(double x, double y) { return 100 + 7 * (x - 10) - 3 * (y - 17); }

// Stores the 12 values row by row from the top, so pixel (row, column) is at row * 4 + column. The
// no-data value keeps its default.
DemRaster PlaneRaster() {
    DemRaster raster;
    raster.columns = 4;
    raster.rows = 3;
    raster.originX = 10;
    raster.originY = 20;
    raster.pixelWidth = 1;
    raster.pixelHeight = -1;
    for (int j = 0; j < raster.rows; ++j)
        for (int i = 0; i < raster.columns; ++i) raster.values.push_back(static_cast<float>(Plane(10.5 + i, 19.5 - j)));
    return raster;
}

struct PointCase {
    double x, y;
    bool inside;
    const char* what;
};

// The limit is the rectangle of centres, not the raster's edge: x = 10.2 lies in the first pixel,
// which spans 10 to 11, but has no centre to its west.
constexpr PointCase pointCases[] = {
    {10.5, 19.5, true, "the first pixel centre"},
    {13.5, 17.5, true, "the last pixel centre"},
    {11.0, 18.0, true, "between four centres"},
    {12.25, 19.1, true, "anywhere inside"},
    {13.5, 18.3, true, "on the eastern column of centres"},
    {10.2, 19.0, false, "west of the first centre, still inside the first pixel"},
    {13.8, 18.0, false, "east of the last centre"},
    {12.0, 19.7, false, "north of the first row of centres"},
    {12.0, 17.2, false, "south of the last row of centres"},
    {50.0, 50.0, false, "far away"},
};

TEST(SampleBilinear, InterpolatesBetweenPixelCentresOnly) {
    const DemRaster raster = PlaneRaster();
    for (const PointCase& c : pointCases) {
        // For example (12.25, 19.1) must give 100 + 15.75 − 6.3 = 109.45.
        const double h = SampleBilinear(raster, c.x, c.y);
        if (c.inside) {
            EXPECT_NEAR(h, Plane(c.x, c.y), 1e-4) << c.what << ": " << c.x << ", " << c.y;
        } else {
            EXPECT_TRUE(std::isnan(h)) << c.what << ": " << c.x << ", " << c.y << " gave " << h;
        }
    }
}

struct NoDataCase {
    double x, y;
    bool hasData;
    const char* what;
};

// Pixel (1, 1) (centre 11.5, 18.5) holds no data.
constexpr NoDataCase noDataCases[] = {
    {11.5, 18.5, false, "on the pixel without data"},
    {11.0, 18.0, false, "a quarter of the weight on it"},
    {12.4, 18.5, false, "a tenth of the weight on it"},
    {12.5, 18.5, true, "on the next centre east: its weight is zero"},
    {11.5, 17.5, true, "on the next centre south"},
    {12.5, 18.0, true, "between the four centres east of it"},
    {13.0, 19.0, true, "two columns away"},
};

TEST(SampleBilinear, AnyNeighbourWithoutDataThatCountsGivesNoData) {
    // A pixel may lack data in two ways, by holding the raster's no-data value or by being NaN,
    // and both must act alike.
    for (const bool nanMarks : {false, true}) {
        DemRaster raster = PlaneRaster();
        if (nanMarks) {
            raster.values[1 * 4 + 1] = std::nanf("");
        } else {
            raster.noData = -32767;
            raster.values[1 * 4 + 1] = -32767;
        }
        // A neighbour of weight zero must be passed over and not multiplied, since zero times NaN
        // is still NaN. At x = 12.4 the weight is 0.1, enough to lose the height.
        for (const NoDataCase& c : noDataCases) {
            const double h = SampleBilinear(raster, c.x, c.y);
            const char* how = nanMarks ? "NaN pixel" : "no-data value";
            if (c.hasData) {
                EXPECT_NEAR(h, Plane(c.x, c.y), 1e-4) << how << ", " << c.what;
            } else {
                EXPECT_TRUE(std::isnan(h)) << how << ", " << c.what << " gave " << h;
            }
        }
    }
}

TEST(SampleBilinear, ASinglePixelHoldsAtItsCentre) {
    DemRaster raster;
    raster.columns = 1;
    raster.rows = 1;
    // Pixel sizes stay at their defaults; the centre at (0.5, 0.5) relies on these being 1 and −1.
    // With no second pixel to blend with, only that point has a height.
    raster.values = {42.0f};
    raster.originX = 0;
    raster.originY = 1;
    EXPECT_NEAR(SampleBilinear(raster, 0.5, 0.5), 42.0, 1e-9);
    EXPECT_TRUE(std::isnan(SampleBilinear(raster, 0.6, 0.5)));
}

TEST(DemRaster, CentreBoxSpansThePixelCentres) {
    // Half a pixel inside the raster's edges, which are 10 and 14 in x, 17 and 20 in y.
    const GeoBox box = PlaneRaster().CentreBox();
    EXPECT_DOUBLE_EQ(box.west, 10.5);
    EXPECT_DOUBLE_EQ(box.east, 13.5);
    EXPECT_DOUBLE_EQ(box.south, 17.5);
    EXPECT_DOUBLE_EQ(box.north, 19.5);
}

} // namespace
} // namespace kestal::tools
