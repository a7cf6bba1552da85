#pragma once
// The single entry of the engine: one call makes one picture.

#include "core/engine_state.h"

namespace kestal {

// Set-up, terrain, picture file, release; engine.console must be set (a run without one writes
// its console text nowhere).
void RunEngine(Engine& engine);
void EngineSetUp(Engine& engine);
void InitViewSpec(ViewSpec& view);
// The run gives up: nothing is drawn or written after the set-up.
void AbortRun(Engine& engine);

// The memory rule: the picture height that fits into budget bytes (at most H), with the two
// warning lines on the console when H had to be reduced.
int HeightForMemory(EngineConsole& console, int H, long long budget);

} // namespace kestal
