#pragma once
// The datum of the GSI data. The mesh files lie on the Tokyo datum; the engine carries every node
// onto WGS84 by a fixed shift before it draws: a node at (latitude, longitude, height) is drawn at
// (latitude + 12", longitude - 12", height + 39 m).

namespace kestal {

inline constexpr double kTokyoLatitudeShiftSeconds = 12;   // north
inline constexpr double kTokyoLongitudeShiftSeconds = -12; // east
inline constexpr double kTokyoHeightShift = 39;            // metres

} // namespace kestal
