#pragma once
// The depth plane beside the colour planes: the distance of the ground drawn at each dot. The
// drawing writes it where it writes the colour, and only when the drawing keeps it.

#include <cstddef>
#include <limits>

#include "core/engine_state.h"

namespace kestal {

constexpr float kNoGround = std::numeric_limits<float>::infinity();

inline bool KeepsDepth(const ImagePlanes& picture) { return !picture.depth[0].empty(); }

// The ground drawn at dot (row, column) lies metres away; outside the kept rows nothing is written.
inline void KeepDepth(ImagePlanes& picture, int row, int column, double metres) {
    if (row < 0 || row > kMaxHeight || column < 0) return;
    std::vector<float>& depthRow = picture.depth[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(column) < depthRow.size())
        depthRow[static_cast<std::size_t>(column)] = static_cast<float>(metres);
}

// The rows of a depth plane, row 0 at the bottom, as ImagePlanes::depth holds them.
using DepthRows = std::array<std::vector<float>, kMaxHeight + 1>;

// Distance of the ground drawn at dot (row, column); kNoGround where none is or outside the picture.
inline float DepthAt(const DepthRows& depth, int row, int column) {
    if (row < 0 || row > kMaxHeight || column < 0) return kNoGround;
    const std::vector<float>& depthRow = depth[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(column) >= depthRow.size()) return kNoGround;
    return depthRow[static_cast<std::size_t>(column)];
}
inline float DepthAt(const ImagePlanes& picture, int row, int column) { return DepthAt(picture.depth, row, column); }

// Gives rows 0..H-1 a depth plane with no ground anywhere, and no rows above.
inline void AllocateDepthPlane(ImagePlanes& picture, int H) {
    for (int y = 0; y <= kMaxHeight; ++y) {
        auto& depthRow = picture.depth[static_cast<std::size_t>(y)];
        if (y < H) depthRow.assign(kPlaneRowBytes, kNoGround);
        else depthRow = {};
    }
}

inline void ReleaseDepthPlane(ImagePlanes& picture) {
    for (auto& depthRow : picture.depth) depthRow = {};
}

} // namespace kestal
