#pragma once
// The fixed shift by which the engine carries the Tokyo-datum grid of the GSI mesh files onto
// WGS84 before it draws (its default earth model): a node of a mesh file at (latitude, longitude)
// is drawn at (latitude + 12″, longitude − 12″). Files meant to show a WGS84 landscape in its true
// place therefore hold, at each node, the landscape's height at the shifted position.

#include "core/datum.h"

namespace kestal::tools {

inline constexpr double kGsiLatitudeShift = kTokyoLatitudeShiftSeconds / 3600.0;   // degrees
inline constexpr double kGsiLongitudeShift = kTokyoLongitudeShiftSeconds / 3600.0; // degrees
// Heights of the files are above sea level; the engine draws them 39 m higher on WGS84.
inline constexpr double kGsiHeightShift = kTokyoHeightShift; // metres

} // namespace kestal::tools
