#pragma once
// One grid row of heights from any source.

#include <cstdint>
#include <vector>

#include "core/engine_state.h"

namespace kestal {

// Fills columns 0..N-1 of row with grid row r (the grid description of engine.terrain); for the
// LANDSAT scene also the colour row, when one is given (3 bytes per column: blue, green, red).
void AssembleRow(Engine& engine, int r, HeightRow& row, std::vector<std::uint8_t>* colourRow = nullptr);

} // namespace kestal
