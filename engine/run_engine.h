#pragma once
// The single entry of the engine: one call makes one picture.

#include "engine/engine_state.h"

namespace kestal {

void RunEngine(Engine& engine);
void EngineSetUp(Engine& engine);
void InitViewSpec(ViewSpec& view);
void AbortRun(Engine& engine);

} // namespace kestal
