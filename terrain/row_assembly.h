#pragma once
// One grid row of heights from any source.

#include <cstdint>
#include <vector>

#include "core/engine_state.h"
#include "terrain/gsi_mesh.h"

namespace kestal {

// Fills columns 0..N-1 of row with grid row r (the grid description of engine.terrain); for the
// LANDSAT scene also the colour row, when one is given (3 bytes per column: blue, green, red).
void AssembleRow(Engine& engine, int r, HeightRow& row, std::vector<std::uint8_t>* colourRow = nullptr);
// AssembleRow for rows read on several threads: the look-ups and every change to what the drawing
// knows of its files are made here, on one thread, but the records of the 50 m height files kept
// open are added to listed instead of read, and the heights are not yet raised to the sea level.
// The row is whole once ReadListedRecord has read each of its records (any thread, the records of
// one file in the order listed) and then, when this returns true, RaiseRowToSeaLevel has raised it.
bool AssembleRowListing(Engine& engine, int r, HeightRow& row, std::vector<std::uint8_t>* colourRow,
                        std::vector<ListedRecord>& listed);
void RaiseRowToSeaLevel(const Engine& engine, HeightRow& row);

} // namespace kestal
