#pragma once
// One grid row of heights from any source.

#include <cstdint>
#include <vector>

#include "engine/engine_state.h"

namespace kestal {

// Fills columns 0..N-1 of row with grid row r (the grid description of engine.terrain); for the
// LANDSAT scene also the colour row, when one is given.
void AssembleRow(Engine& engine, int r, HeightRow& row, std::vector<std::uint8_t>* colourRow = nullptr);
// Table row 0..6 of the USGS DCW file of that name.
int DcwFileOf(const std::string& name, bool enabled);

} // namespace kestal
