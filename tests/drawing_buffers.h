/*
 * Checks the engine's buffers group by group and gives one fixed label for each group still held;
 * joined into one string, the labels let a test compare against "" and have a failure name what
 * stayed behind.
 */
#pragma once
// What a drawing allocates in the engine, to see that none of it is left after the drawing.

#include <string>
#include <vector>

#include "core/engine_state.h"

namespace kestal::test_support {

// The drawing's buffers still in the engine, by name; empty when all are gone.
inline std::vector<std::string> DrawingBuffersLeft(const Engine& engine) {
    std::vector<std::string> left;
    // No check returns early, so a single run reports every leftover group, with the labels in the
    // order of the calls below.
    const auto has = [&left](bool there, const char* what) {
        if (there) left.emplace_back(what);
    };
    const TerrainState& terrain = engine.terrain;
    has(engine.view != nullptr, "the view");
    has(terrain.nearRow != nullptr || terrain.farRow != nullptr, "the height rows");
    has(!terrain.nearColours.empty() || !terrain.farColours.empty(), "the colour rows");
    has(!terrain.meshIndex.empty(), "the Kashmir index");
    has(!terrain.keptFiles.empty(), "the kept data files");
    has(terrain.blockFile.file != nullptr, "the open block file");
    bool samples = false;
    // One sample still set is enough, and however many remain they give a single label.
    for (const auto& sample : engine.render.samples) samples = samples || sample != nullptr;
    has(samples, "the corner samples");
    bool planes = false, depth = false;
    // The row count comes from blue but also indexes green, red and depth, so those must have at
    // least as many rows. Rows that exist but are empty count as gone.
    for (std::size_t row = 0; row < engine.picture.blue.size(); ++row) {
        planes = planes || !engine.picture.blue[row].empty() || !engine.picture.green[row].empty() ||
                 !engine.picture.red[row].empty();
        depth = depth || !engine.picture.depth[row].empty();
    }
    has(planes, "the picture planes");
    has(depth, "the depth plane");
    const NaturalScene& natural = engine.natural;
    // The active flag alone counts as a leftover, even when every array of the scene is empty.
    has(natural.active || !natural.heights.empty() || !natural.shadowDepth.empty() || !natural.water.empty() ||
            !natural.transmittance.empty() || !natural.skyView.empty() || !natural.aerial.empty() ||
            !natural.sunlight.empty() || !natural.gridRow.empty() || !natural.gridColumn.empty() ||
            !natural.edgeTop.empty(),
        "the natural scene");
    return left;
}

inline std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    // The separator goes before each name except the first: "the view" and "the depth plane" give
    // "the view, the depth plane", and an empty list gives "".
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace kestal::test_support
