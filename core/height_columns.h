#pragma once
// The columns of a height row: column c of a HeightRow is element c + 1.

#include <cstddef>

#include "core/engine_state.h"

namespace kestal {

// Columns outside the row are ignored.
inline void SetColumn(HeightRow& row, int column, float height) {
    if (column >= 0 && column + 1 < kHeightRowSize) row[static_cast<std::size_t>(column + 1)] = height;
}
inline float Column(const HeightRow& row, int column) {
    if (column >= 0 && column + 1 < kHeightRowSize) return row[static_cast<std::size_t>(column + 1)];
    return kNoData;
}

} // namespace kestal
