#pragma once
// The wire mesh of the line-drawing mode: edges drawn into the blue plane (0 a line dot, 255 the
// background), each sideways edge erasing what lies below it.

#include "core/band_canvas.h"
#include "core/engine_state.h"

namespace kestal {

// Draws the edge from P to Q; Q decides whether the edge is near enough to be cut at +-90 deg,
// unless the sweep says that no cut is made at all (sideLimited false).
void DrawLine(const Engine& engine, BandCanvas& canvas, const DrawnSample& P, const DrawnSample& Q,
              bool sideLimited = true);

} // namespace kestal
