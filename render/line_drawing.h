#pragma once
// The wire mesh of the line-drawing mode: edges drawn into the blue plane (0 a line dot, 255 the
// background), each sideways edge erasing what lies below it.

#include "core/engine_state.h"
#include "render/column_band.h"

namespace kestal {

// Draws the edge from P to Q; Q decides whether the edge is near enough to be cut at +-90 deg,
// unless the sweep says that no cut is made at all (sideLimited false). Only the band's columns are
// written (none given: the whole width).
void DrawLine(Engine& engine, const TerrainSample& P, const TerrainSample& Q, bool sideLimited = true,
              const ColumnBand* band = nullptr);

} // namespace kestal
