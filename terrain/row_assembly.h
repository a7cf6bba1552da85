#pragma once
// One grid row of heights from any source.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_state.h"

namespace kestal {

// The USGS DCW files the engine knows. The grid step is 30" (120 nodes per degree both ways);
// west/east are the longitudes of the first and last column, south/north the latitudes of the
// first (southern) and last (northern) row, degrees, east and north positive.
struct DcwFileRow {
    const char* name;
    int columns, rows;
    double west, east, south, north;
};
inline constexpr std::array<DcwFileRow, 7> kDcwFiles{{
    // name            columns rows  west                 east                 south                 north
    {"ALPS.BIL",        1200, 1200, 5.004166666666666,   14.995833333333334,  40.00416666666667,    49.99583333333333},
    {"AF_LK_D2.BIL",    6600, 4200, 5.004166666666666,   59.99583333333333,   -34.99583333333333,   -0.004166666666666667},
    {"AF_LK_D3.BIL",    4800, 4800, -19.995833333333334, 19.995833333333334,  0.004166666666666667, 39.99583333333333},
    {"AF_LK_D4.BIL",    4800, 4800, 20.004166666666666,  59.99583333333333,   0.004166666666666667, 39.99583333333333},
    {"HAITI.BIL",       1321, 481,  -75.0,               -64.0,               17.0,                 21.0},
    {"JN_DEM.BIL",      2989, 2456, 125.1,               150.0,               25.816666666666666,   46.275},
    {"MADAGAS.BIL",     901,  1801, 43.1,                50.6,                -26.0,                -11.0},
}};

// Fills columns 0..N-1 of row with grid row r (the grid description of engine.terrain); for the
// LANDSAT scene also the colour row, when one is given (3 bytes per column: blue, green, red).
void AssembleRow(Engine& engine, int r, HeightRow& row, std::vector<std::uint8_t>* colourRow = nullptr);
// Table row 0..6 of the USGS DCW file of that name.
int DcwFileOf(const std::string& name, bool enabled);
// Fills the 320 columns of first-level mesh (a, c) from the Kashmir data file, which is open in
// the engine's block file.
void ReadKashmirRow(Engine& engine, int r, int a, int c, int L, HeightRow& row);

} // namespace kestal
