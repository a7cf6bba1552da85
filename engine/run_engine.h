#pragma once
// The single entry of the engine: one call makes one picture.

#include "core/engine_state.h"
#include "engine/drawing.h"

namespace kestal {

// The run sequence, the one place that calls the stages in order: options and data source, the
// memory rule, geodetic set-up and run report, sky, terrain, peaks, picture file; the run's
// Drawing frees the drawing's buffers at its end, whichever stage ended it. A run
// that gave up (runGoesOn 0) draws and writes nothing; a requested stop ends each stage early and
// no picture is written. Without engine.console the console text goes nowhere.
void RunEngine(Engine& engine);
// The first part of the run: the engine's starting state, the options and data source, the memory
// rule and the picture rows, the geodetic set-up, the run report and the sky. The buffers are
// allocated through the drawing, which frees them when it goes.
void EngineSetUp(Drawing& drawing);
void InitViewSpec(ViewSpec& view);
// The run gives up: nothing is drawn or written after the set-up.
void AbortRun(Engine& engine);

// The memory rule: the picture height that fits into budget bytes (at most H), with the two
// warning lines on the console when H had to be reduced.
int HeightForMemory(EngineConsole& console, int H, long long budget);

} // namespace kestal
