#pragma once
// The columns of a height row: column c of a HeightRow is element c + 1.

#include <cmath>
#include <cstddef>
#include <limits>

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

// A point without data in an assembled row: the float just below the sea level, so that every
// sum and colour reckoned with it is that of the sea level, while the renderer can tell it apart.
// No height the row assembly writes equals it: every height below the sea level is raised to it.
inline float NoDataHeight(float seaLevel) { return std::nextafter(seaLevel, -std::numeric_limits<float>::infinity()); }
inline bool IsNoData(float height, float seaLevel) { return height == NoDataHeight(seaLevel); }

} // namespace kestal
