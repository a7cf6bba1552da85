#pragma once
// GSI's 基盤地図情報 数値標高モデル (DEM5A, 5B, 5C, 10A, 10B): JPGIS (GML) XML files of one mesh
// each, as the survey's download service delivers them in ZIP archives, read into a raster of
// their cells and mosaicked into one height source.
//
// A file gives its mesh's box as the envelope's lower and upper corners (latitude longitude on
// JGD2000 or JGD2011, which the converter takes as WGS84: they differ from it by well under a
// metre outside the areas the 2011 earthquake moved), the grid's low and high cells, the order of
// the cells (+x-y: west to east, then north to south) from a start point, and one "type,height"
// tuple per cell from there on; the cells after the last tuple hold no data. A cell's height
// holds at its centre. The files are UTF-8, or Shift_JIS when made before the end of 2016.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/dem_convert.h"
#include "tools/dem_raster.h"

namespace kestal::tools {

// One DEM file's cells: pixelWidth and pixelHeight the cell size in degrees (pixelHeight
// negative, row 0 in the north), NaN where the file holds no data; 海水面 (sea) cells hold 0 m.
struct GsiDemTile {
    std::string name; // the file's path, or the archive's path and the member's name
    DemRaster raster;
};

// Whether a file or archive member's name is that of a DEM file: FG-GML-<mesh>-DEM<kind>-...xml
// (any case).
bool IsGsiDemName(const std::string& name);
// Whether an input is read as GSI DEM data: a ".xml" file, or a ".zip" archive.
bool IsGsiDemInput(const std::string& path);

// Reads one DEM file through GDAL's virtual file names (so "/vsizip/..." members too) into tile;
// returns an empty string, or a message naming the file and the fault.
std::string ReadGsiDemFile(const std::string& path, GsiDemTile& tile);

// The DEM files of the inputs: an ".xml" file itself, and every DEM file inside a ".zip" archive
// (and inside the archives in it). Other members are left out and counted in the notes.
std::string ListGsiDemFiles(const std::vector<std::string>& inputs, std::vector<std::string>& files,
                            std::vector<std::string>& notes);

// The heights of many DEM files at WGS84 positions: the tiles of one cell size are laid into one
// raster, so that a position between two neighbouring tiles is interpolated across their seam; where
// tiles of several cell sizes overlap, the finest that has data there is sampled.
class GsiDemMosaic {
public:
    GsiDemMosaic() = default;
    GsiDemMosaic(const GsiDemMosaic&) = delete;
    GsiDemMosaic& operator=(const GsiDemMosaic&) = delete;

    // Reads the inputs (DEM files and archives of them); with a region only the files whose mesh
    // meets it. progress gets the fraction of files read. An empty string on success.
    std::string Open(const std::vector<std::string>& inputs, const std::optional<GeoBox>& region,
                     const std::function<void(double)>& progress);
    // Valid while this object lives.
    const HeightSource& Source() const { return source_; }
    const std::vector<std::string>& Notes() const { return notes_; }
    // The mosaics, finest cell size first.
    const std::vector<DemRaster>& Layers() const { return layers_; }

private:
    std::vector<DemRaster> layers_;
    HeightSource source_;
    std::vector<std::string> notes_;
};

} // namespace kestal::tools
