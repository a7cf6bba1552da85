#pragma once
// Peaks of a peak list in the drawn picture: where each lies, projected as the terrain is (the same
// ellipsoid, datum shift and refraction, in the frame of the pass that drew its half of the view),
// and whether the ground drawn there is the peak's own, hides it, or cannot tell.

#include <vector>

#include "core/depth_plane.h"
#include "core/engine_state.h"

namespace kestal {

// The least distance across the ground from the listed summit at which ground drawn near its dot
// still counts as the peak's own: the summit of a grid lies up to a node or two from the listed
// place, so it follows the grid spacing. Metres.
double PeakDepthTolerance(const ViewSpec& view);

// The peak placed as the terrain's nodes are: on the data's grid, Earth-centred (its direction not
// yet worked out).
TerrainSample PeakSample(const ViewSpec& view, const EngineSettings& settings, const PeakPlace& peak);

// What the sighting reads of a drawing: its settings, view, passes and depth plane.
struct DrawnView {
    const EngineSettings& settings;
    const ViewSpec& view;
    const std::vector<PassFrame>& passes;
    const DepthRows& depth;
};
// The drawing in the engine, once DrawTerrain has drawn it (the view is there).
inline DrawnView DrawnViewOf(const Engine& engine) {
    return {engine.settings, *engine.view, engine.render.passes, engine.picture.depth};
}

// Every peak that lies inside the picture and within the farthest distance, sorted by x.
std::vector<PeakSight> SightPeaks(const DrawnView& drawn, const std::vector<PeakPlace>& peaks);
// The same for a finished drawing kept in sight.
std::vector<PeakSight> SightPeaks(const DrawingSight& sight, const std::vector<PeakPlace>& peaks);

} // namespace kestal
