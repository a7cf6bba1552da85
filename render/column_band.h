#pragma once
// A vertical band of the picture: the dot columns first..last (0 = the left edge). The fast path
// draws the picture in bands side by side, one thread each; every band takes the same quads in the
// same order and writes only its own columns, so the bands together give the one-thread picture.

#include "core/engine_state.h"

namespace kestal {

struct ColumnBand {
    int first = 0, last = kMaxWidth - 1; // dot columns, inclusive
    // Line drawing, fast path: for each dot column of the picture, how many of its rows from the
    // bottom are known to hold only background, so that an edge erasing the ground below it
    // writes only the rows above those (null: every row is written). Each band keeps its columns.
    int* backgroundRows = nullptr;
    // Fast path: the heights of the far and the near row of the quads drawn (null: the terrain's
    // far and near row).
    const HeightRow* farHeights = nullptr;
    const HeightRow* nearHeights = nullptr;
};

// The whole width of the picture.
inline ColumnBand WholePicture(const EngineSettings& settings) { return {0, settings.W - 1}; }

} // namespace kestal
