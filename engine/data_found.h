#pragma once
// What a drawing found of its terrain data. A picture of nothing but sea and sky is only right when
// the data say so: a drawing that read no terrain file at all, or did not find some of the files
// it looked for, tells the user which folder it searched and which files it missed.

#include "core/engine_state.h"

namespace kestal {

// After the sweep: fills found from the files the drawing opened and those it looked for in vain
// (those of meshes in the view only), and writes the warning on the console when there is one.
void ReportDataFound(EngineConsole* console, const EngineSettings& settings, const ViewSpec& view,
                     const TerrainState& terrain, DataFound& found);

// The file names of missing for the user: one per mesh (the 250 m file of a GSI mesh stands for
// its 1 km files), none for a mesh of which a file was used, colour pictures left out, sorted.
std::vector<std::string> MissingDataFiles(const std::unordered_set<std::string>& absent,
                                          const std::unordered_set<std::string>& used);

} // namespace kestal
