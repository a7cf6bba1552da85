#pragma once
// Reading a raster DEM through GDAL (GeoTIFF, SRTM .hgt and every other raster format it knows).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/dem_convert.h"
#include "tools/dem_raster.h"

namespace kestal::tools {

// Called while the raster is read, with the fraction done (0..1).
using ReadProgressFunction = std::function<void(double fraction)>;

// One band of a DEM in memory with what it takes to sample it at WGS84 positions. Its height
// source refers to it, so it is neither copied nor moved.
class DemFile {
public:
    DemFile();
    ~DemFile();
    DemFile(const DemFile&) = delete;
    DemFile& operator=(const DemFile&) = delete;

    // Reads band (from 1) of the file; when region is given only the part of the raster that
    // covers it. Returns an empty string on success, else a message naming the file and the fault.
    std::string Open(const std::string& path, int band, const std::optional<GeoBox>& region,
                     const ReadProgressFunction& progress);

    const DemRaster& Raster() const { return raster_; }
    // The heights at WGS84 positions, metres; valid while this object lives.
    const HeightSource& Source() const { return source_; }
    // Things worth telling the user (assumed reference system, unit conversion, ...).
    const std::vector<std::string>& Notes() const { return notes_; }

private:
    struct Transform;
    DemRaster raster_;
    HeightSource source_;
    std::unique_ptr<Transform> transform_; // WGS84 to the raster's reference system, when not WGS84
    std::vector<std::string> notes_;
};

} // namespace kestal::tools
