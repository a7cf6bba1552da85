#pragma once
// The snow line each scene starts with, metres above sea level: terrain above it is drawn as snow.

#include <array>
#include <cstddef>

#include "core/engine_state.h"

namespace kestal {

// By SceneKind: Auto, Aero, Snow, Spring, Summer, Autumn, Winter, Mars, Canyon, Photo, Landsat, Natural.
inline constexpr std::array<float, 12> kSnowLines{2900, 3900, 1, 2400, 3900, 2900, 1400, 32000, 32000, 3900, 1, 2900};

constexpr float SnowLineOf(SceneKind scene) { return kSnowLines[static_cast<std::size_t>(scene)]; }

} // namespace kestal
