#pragma once
// Which grid rows the data of a drawing can hold: rows outside them read as the sea level whatever
// the row assembly is asked, so the row sweep need not read them beyond the sea's horizon.

#include "core/engine_state.h"

namespace kestal {

struct DataRows {
    bool any = false; // some row may hold data
    int first = 0;    // the southernmost and northernmost grid rows that may hold data
    int last = -1;
};

// From the files in the data folder (GSI meshes, 50 m meshes and their per-mesh folders), the
// Kashmir index, or the USGS file's rows; for the grid set up for this drawing (L, E, T).
DataRows DataRowsOf(const Engine& engine);

} // namespace kestal
