#pragma once
// Turning the requested terrain source into one that can be read.

#include "core/engine_state.h"

namespace kestal {

void ResolveDataSource(Engine& engine);

} // namespace kestal
