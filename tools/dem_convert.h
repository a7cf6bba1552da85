#pragma once
// Converting a height source to the engine's formats: 250 m mesh files, 50 m mesh files and USGS
// DCW files. The source is sampled at each format's node positions; the GSI files are on the
// Tokyo-datum grid, so their nodes are sampled at the node's position plus the engine's fixed shift
// (+12″ of latitude, −12″ of longitude), and the DCW file at its nodes as they are (WGS84).

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tools/dem_raster.h"

namespace kestal::tools {

struct HeightSource {
    // Height in metres at a WGS84 latitude and longitude (decimal degrees); NaN: no data.
    std::function<double(double latitude, double longitude)> height;
    GeoBox extent{};        // where the source may hold data
    bool threadSafe = true; // height may be called from several threads at once
};

struct ConversionResult {
    std::vector<std::string> written; // paths of the files written, in order of their names
    std::vector<std::string> notes;   // what was left out and why
    std::string error;                // empty on success
};

// Called after each file with the count done so far, the total and the file's name.
using ProgressFunction = std::function<void(std::size_t done, std::size_t total, const std::string& name)>;

// Makes the folder if needed and proves that a file can be written in it; returns an error text.
std::string PrepareOutputFolder(const std::string& folder);

// 250 m meshes: one ".SEM" file per first-level mesh that holds data, full or compact as the
// engine's mesh map gives it; meshes that the map marks as without data are left out.
ConversionResult ConvertToSem(const HeightSource& source, const std::string& folder, const ProgressFunction& progress);
// 50 m meshes: one ".MEM" file per second-level mesh that holds data. An input covering more
// second-level meshes than meshLimit (0: no limit) is refused before anything is written.
ConversionResult ConvertToMem(const HeightSource& source, const std::string& folder, const ProgressFunction& progress,
                              std::size_t meshLimit = 0);
// The DCW file of table row tableRow (0..6) under its table name: heights in whole feet where the
// source has data above 0 m inside the file's extent, 0 (no data) elsewhere.
ConversionResult ConvertToDcw(const HeightSource& source, int tableRow, const std::string& folder,
                              const ProgressFunction& progress);

// The table row of a DCW file given as a row number "0".."6" or as a table name (any case, with
// or without ".BIL"); -1 when it names none.
int DcwTableRowOf(const std::string& text);

// A height source of a raster whose x is longitude and y latitude (WGS84 degrees).
HeightSource GeographicSource(const DemRaster& raster);

} // namespace kestal::tools
