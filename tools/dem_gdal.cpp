/*
 * Reads one band of a raster through GDAL into memory as 32-bit heights in metres and sets up a
 * lookup by WGS84 latitude and longitude. Open goes through fixed stages: path, band and
 * geotransform are checked, a pixel window is chosen and read, units are converted, and the height
 * source is built last from the finished raster. A raster in WGS84 degrees is sampled directly,
 * while one in another reference system has each position transformed to its own x and y first.
 * That second kind of source points into the DemFile's own members and depends on them staying in
 * place.
 */
#include "tools/dem_gdal.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <new>

#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

namespace kestal::tools {

// The header only declares this type, so code that includes it needs no GDAL headers.
struct DemFile::Transform {
    std::unique_ptr<OGRCoordinateTransformation> toRaster; // WGS84 longitude, latitude to raster x, y
};

namespace {

// Points per edge used to find the WGS84 box of a raster in another reference system.
constexpr int kEdgeSamples = 64;

// GDAL remembers its last error message. Open clears it before opening and before reading, so that
// an old message is not reported for a new failure.
std::string LastGdalError() {
    const char* message = CPLGetLastErrorMsg();
    return message && *message ? message : "GDAL cannot read it as a raster";
}

// GDAL calls this during RasterIO with the pointer set in pProgressData. Returning TRUE lets the
// read go on; FALSE would cancel it.
int GdalProgress(double fraction, const char*, void* data) {
    const auto* progress = static_cast<const ReadProgressFunction*>(data);
    if (progress && *progress) (*progress)(fraction);
    return TRUE;
}

// A projected system fails the first test even when it is based on WGS84, because its x and y are
// not degrees. Axis order is ignored: EPSG:4326 names latitude first, yet a raster's x is still
// longitude.
bool IsWgs84Geographic(const OGRSpatialReference& srs) {
    if (!srs.IsGeographic()) return false;
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    const char* options[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                             "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS", nullptr};
    if (srs.IsSame(&wgs84, options)) return true;
    const char* code = srs.GetAuthorityCode(nullptr);
    const char* authority = srs.GetAuthorityName(nullptr);
    return code && authority && std::string(authority) == "EPSG" && std::string(code) == "4326";
}

// Metres per unit of a band's unit text; 1 for metres and for units GDAL leaves empty.
double MetresPerUnit(const std::string& unit) {
    std::string lower;
    for (char ch : unit) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower == "ft" || lower == "foot" || lower == "feet" || lower == "international foot") return 0.3048;
    // The US survey foot is 0.3048006 m, about 2 millionths longer than the international foot: 6
    // mm at a height of 3000 m.
    if (lower == "us survey foot" || lower == "us_survey_foot" || lower == "ftus") return 1200.0 / 3937.0;
    return 1.0;
}

} // namespace

// Constructor and destructor are defined here because the unique_ptr member needs the complete
// Transform type to delete it.
DemFile::DemFile() = default;
DemFile::~DemFile() = default;

std::string DemFile::Open(const std::string& path, int band, const std::optional<GeoBox>& region,
                          const ReadProgressFunction& progress) {
    // A FIFO or a device would make GDAL wait for ever: only files (and the folders some formats
    // are) are read. Paths that do not exist as such (GDAL's /vsi... names) go to GDAL.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        return "cannot read " + path + ": it is not a regular file";
    // The drivers must be registered before GDALOpen, which otherwise recognises no format;
    // registering them again does nothing.
    GDALAllRegister();
    // The quiet handler keeps GDAL from printing to stderr but still records the message, so
    // LastGdalError can fetch it after the handler is popped.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
    // A raster compressed whole with gzip (fuji_dem.tif.gz) is read through GDAL's gzip reader.
    const bool gzipped = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0 && !path.starts_with("/vsi");
    // The length test in gzipped keeps size() - 3 from wrapping around on a short path. Messages
    // go on using the path as the user gave it.
    const std::string opened = gzipped ? "/vsigzip/" + path : path;
    GDALDatasetUniquePtr dataset(GDALDataset::FromHandle(GDALOpen(opened.c_str(), GA_ReadOnly)));
    CPLPopErrorHandler();
    if (!dataset) return "cannot read " + path + ": " + LastGdalError();
    if (dataset->GetRasterCount() < 1) return "cannot read " + path + ": it holds no raster band";
    if (band < 1 || band > dataset->GetRasterCount()) {
        return path + " has " + std::to_string(dataset->GetRasterCount()) + " band(s), not a band " +
               std::to_string(band);
    }
    double geo[6];
    if (dataset->GetGeoTransform(geo) != CE_None) return path + " has no georeferencing (no geotransform)";
    // geo[0] and geo[3] are the outer corner, geo[1] and geo[5] the pixel size. DemRaster has no
    // place for the rotation terms geo[2] and geo[4], so they must be zero.
    if (geo[2] != 0 || geo[4] != 0) return path + " is a rotated raster; warp it north-up first (gdalwarp)";

    const OGRSpatialReference* srs = dataset->GetSpatialRef();
    bool wgs84 = false;
    if (!srs) {
        // A projected raster in metres fails here, for example with an origin of x = 300000 and
        // pixels of 10.
        const bool degrees = std::abs(geo[0]) <= 360 && std::abs(geo[3]) <= 90 && std::abs(geo[1]) < 1;
        if (!degrees) return path + " has no reference system and its coordinates are not degrees";
        notes_.push_back(path + " names no reference system; read as WGS84 longitude and latitude");
        wgs84 = true;
    } else {
        wgs84 = IsWgs84Geographic(*srs);
    }

    const int columns = dataset->GetRasterXSize(), rows = dataset->GetRasterYSize();
    int x0 = 0, y0 = 0, x1 = columns, y1 = rows; // the pixel window read
    // The region is in degrees, so it can choose pixels only in a WGS84 raster. Other rasters are
    // read whole, and the region cuts their extent at the end.
    if (region && wgs84) {
        // Pixel positions are kept within a little more than the raster, so that a region of any
        // size converts to whole pixels (a region beyond the raster is cut to it).
        auto inRaster = [](double p, int count) { return std::clamp(p, -2.0, count + 2.0); };
        auto pixelX = [&](double x) { return inRaster((x - geo[0]) / geo[1] - 0.5, columns); };
        auto pixelY = [&](double y) { return inRaster((y - geo[3]) / geo[5] - 0.5, rows); };
        const double ax = pixelX(region->west), bx = pixelX(region->east);
        const double ay = pixelY(region->north), by = pixelY(region->south);
        // The window has a margin for the bilinear neighbours. Positions 10.3 to 20.6 give x0 = 10
        // - 1 = 9 and x1 = 21 + 2 = 23, which is exclusive, so columns 9 to 22 are read.
        x0 = std::clamp(static_cast<int>(std::floor(std::min(ax, bx))) - 1, 0, columns);
        x1 = std::clamp(static_cast<int>(std::ceil(std::max(ax, bx))) + 2, 0, columns);
        y0 = std::clamp(static_cast<int>(std::floor(std::min(ay, by))) - 1, 0, rows);
        y1 = std::clamp(static_cast<int>(std::ceil(std::max(ay, by))) + 2, 0, rows);
        // A region wholly to the left has both positions clamped to -2, which makes x0 and x1 both
        // 0; one to the right makes both equal to columns.
        if (x1 <= x0 || y1 <= y0) return "the region lies outside " + path;
    }

    GDALRasterBand* heights = dataset->GetRasterBand(band);
    raster_.columns = x1 - x0;
    raster_.rows = y1 - y0;
    // The origin moves to the corner of the window: with geo[0] = 138, pixels of 0.01 and x0 = 9
    // it becomes 138.09.
    raster_.originX = geo[0] + x0 * geo[1];
    raster_.originY = geo[3] + y0 * geo[5];
    raster_.pixelWidth = geo[1];
    raster_.pixelHeight = geo[5];
    int hasNoData = 0;
    const double noData = heights->GetNoDataValue(&hasNoData);
    if (hasNoData) raster_.noData = noData;
    try {
        // The product is formed in size_t because 50000 x 50000 pixels would overflow an int.
        raster_.values.resize(static_cast<std::size_t>(raster_.columns) * static_cast<std::size_t>(raster_.rows));
    } catch (const std::bad_alloc&) {
        return path + " is too large to hold in memory; convert a part of it with --region";
    }
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.pfnProgress = GdalProgress;
    extra.pProgressData = const_cast<ReadProgressFunction*>(&progress);
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
    // The buffer has the size of the window, so nothing is resampled. GDAL converts the band's
    // type to float and, with both spacings 0, packs the rows as DemRaster::At expects.
    const CPLErr read = heights->RasterIO(GF_Read, x0, y0, raster_.columns, raster_.rows, raster_.values.data(),
                                          raster_.columns, raster_.rows, GDT_Float32, 0, 0, &extra);
    CPLPopErrorHandler();
    if (read != CE_None) return "cannot read the heights of " + path + ": " + LastGdalError();

    // Scale, offset and unit of the band, so that the heights are metres.
    int hasScale = 0, hasOffset = 0;
    const double scale = heights->GetScale(&hasScale), offset = heights->GetOffset(&hasOffset);
    const double metres = MetresPerUnit(heights->GetUnitType());
    if ((hasScale && scale != 1) || (hasOffset && offset != 0) || metres != 1) {
        // The pixels were stored as floats, so the marker is rounded to float before comparing.
        // Marked pixels stay unscaled, or HasData would no longer recognise them.
        const float noDataValue = static_cast<float>(noData);
        for (float& v : raster_.values) {
            if (std::isnan(v) || (hasNoData && v == noDataValue)) continue;
            // With scale 0.1, offset 5 and feet, a stored 1000 becomes (100 + 5) * 0.3048 = 32.004
            // m.
            v = static_cast<float>(((hasScale ? scale : 1.0) * v + (hasOffset ? offset : 0.0)) * metres);
        }
        if (metres != 1)
            notes_.push_back(std::string("heights converted from ") + heights->GetUnitType() + " to metres");
    }

    if (wgs84) {
        source_ = GeographicSource(raster_);
    } else {
        OGRSpatialReference from;
        from.SetWellKnownGeogCS("WGS84");
        // Both systems must take x (longitude or easting) first; otherwise a system defined with
        // latitude or northing first would swap the two values.
        from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        OGRSpatialReference to(*srs);
        to.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        transform_ = std::make_unique<Transform>();
        transform_->toRaster.reset(OGRCreateCoordinateTransformation(&from, &to));
        std::unique_ptr<OGRCoordinateTransformation> toWgs84(OGRCreateCoordinateTransformation(&to, &from));
        if (!transform_->toRaster || !toWgs84) {
            return "cannot relate the reference system of " + path + " to WGS84: " + LastGdalError();
        }
        // The WGS84 box of the pixel centres, from points along the raster's edges.
        const GeoBox box = raster_.CentreBox();
        // The box starts inside out, so the first transformed point sets its sides, and it stays
        // empty if no point transforms.
        GeoBox extent{90, 180, -90, -180};
        // Straight edges may become curves in degrees, so corners alone could miss the outermost
        // point. Each step takes one point on the south, north, west and east edge, in that order.
        for (int k = 0; k <= kEdgeSamples; ++k) {
            const double f = static_cast<double>(k) / kEdgeSamples;
            const double xs[4] = {box.west + f * (box.east - box.west), box.west + f * (box.east - box.west), box.west,
                                  box.east};
            const double ys[4] = {box.south, box.north, box.south + f * (box.north - box.south),
                                  box.south + f * (box.north - box.south)};
            for (int e = 0; e < 4; ++e) {
                double x = xs[e], y = ys[e];
                if (!toWgs84->Transform(1, &x, &y)) continue;
                extent = {std::min(extent.south, y), std::min(extent.west, x), std::max(extent.north, y),
                          std::max(extent.east, x)};
            }
        }
        if (extent.Empty()) return "cannot place " + path + " on WGS84: its corners do not transform";
        OGRCoordinateTransformation* toRaster = transform_->toRaster.get();
        const DemRaster* raster = &raster_;
        source_.height = [toRaster, raster](double latitude, double longitude) {
            double x = longitude, y = latitude;
            // NaN means no data to the callers of height, so a position that cannot be transformed
            // counts as a gap.
            if (!toRaster->Transform(1, &x, &y)) return std::numeric_limits<double>::quiet_NaN();
            return SampleBilinear(*raster, x, y);
        };
        source_.extent = extent;
        source_.threadSafe = false; // one coordinate transformation, not shared between threads
    }
    if (region) source_.extent = Intersection(source_.extent, *region);
    if (source_.extent.Empty()) return "the region lies outside " + path;
    return {};
}

} // namespace kestal::tools
