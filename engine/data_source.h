#pragma once
// Turning the requested terrain source into one that can be read.

#include "core/engine_state.h"

namespace kestal {

// Reads the source asked for in engine.settings (sourceKind, referenceName, dataFolder) and tests
// its files: a named USGS file (the drawing gives up without it), the automatic search of the known
// USGS files, then the Kashmir index, read into engine.terrain.meshIndex. Writes the source found
// back into engine.settings and the USGS file's table row into engine.terrain; scales
// engine.view's shade depth to the grid drawn.
void ResolveDataSource(Engine& engine);

} // namespace kestal
