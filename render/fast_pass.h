#pragma once
// The fast path of a pass: its rows read, sampled and swept on several threads, each thread's
// sweep drawing only its band of the picture's columns.

#include "core/engine_state.h"
#include "render/near_ground.h"
#include "render/pass_plan.h"

namespace kestal {

// Draws count grid rows from firstRow toward the viewer (the first only sampled, each other swept
// with the one before as its far row), keeping their part of the near ground, and leaves the
// terrain's near and far rows as the straightforward pass does. progressLast: the last row the
// progress names. threads: the threads the pass ran on. False when a stop was asked for.
bool DrawFastPass(Engine& engine, const PassConstants& pass, bool north, Grid grid, int firstRow, int count,
                  int progressLast, NearGround& ground, int& threads);

} // namespace kestal
