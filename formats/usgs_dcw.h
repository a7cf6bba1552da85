#pragma once
// The USGS DCW elevation files: the table of the files the engine knows, the reader of one grid
// row and the writer of a file.
//
// A file is a grid of big-endian int16 heights in feet, 30" apart both ways (120 nodes per
// degree), its northern row first; a height of 0 or below is no data (except for the scenes whose
// ground lies below sea level).

#include <array>
#include <string>

#include "core/engine_state.h"
#include "formats/height_function.h"
#include "platform/block_file.h"

namespace kestal {

// west/east are the longitudes of the first and last column, south/north the latitudes of the
// first (southern) and last (northern) row, degrees, east and north positive.
struct DcwFileRow {
    const char* name;
    int columns, rows;
    double west, east, south, north;
};
inline constexpr std::array<DcwFileRow, 7> kDcwFiles{{
    // name            columns rows  west                 east                 south                 north
    {"ALPS.BIL", 1200, 1200, 5.004166666666666, 14.995833333333334, 40.00416666666667, 49.99583333333333},
    {"AF_LK_D2.BIL", 6600, 4200, 5.004166666666666, 59.99583333333333, -34.99583333333333, -0.004166666666666667},
    {"AF_LK_D3.BIL", 4800, 4800, -19.995833333333334, 19.995833333333334, 0.004166666666666667, 39.99583333333333},
    {"AF_LK_D4.BIL", 4800, 4800, 20.004166666666666, 59.99583333333333, 0.004166666666666667, 39.99583333333333},
    {"HAITI.BIL", 1321, 481, -75.0, -64.0, 17.0, 21.0},
    {"JN_DEM.BIL", 2989, 2456, 125.1, 150.0, 25.816666666666666, 46.275},
    {"MADAGAS.BIL", 901, 1801, 43.1, 50.6, -26.0, -11.0},
}};
// Grid nodes per degree of latitude and of longitude.
constexpr double kDcwNodesPerDegree = 120;

// Table row 0..6 of the USGS DCW file of that name.
int DcwFileOf(const std::string& name, bool enabled);
// The table row of index, which is kept inside the table.
const DcwFileRow& DcwFileRowOf(int index);
// Bytes of one row of the file of table row index.
int DcwRowBytes(int index);

// Fills columns 0..columns-1 of row with grid row r (0 the southern row of a file of gridRows rows
// of rowBytes bytes, open in file). A truncated file gives what it holds of the row; the rest is
// no data. signedHeights keeps heights of 0 and below.
void ReadDcwRow(BlockFile& file, int gridRows, int rowBytes, int r, int columns, bool signedHeights, HeightRow& row);

// The area of a file the writer samples (degrees); the rest of the file is no data.
struct DcwWindow {
    double south = -90, north = 90, west = -180, east = 180;
};
// Writes the file of the given table row (0..6) at its full length under path, calling the function
// only inside the window; heights that are NaN or not above 0 are written as 0, no data. Returns
// the path, or an empty text when the file could not be written whole (it is then removed).
std::string WriteDcwFile(const std::string& path, int tableRow, const HeightFunction& height,
                         const DcwWindow& window = {});

} // namespace kestal
