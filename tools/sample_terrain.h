#pragma once
// The synthetic sample terrain in the engine's own formats: 250 m mesh files (".SEM", in the form
// the engine's mesh map gives each mesh) and 50 m mesh files (".MEM"), covering the engine's
// default view (35° N 138° E facing north, 150 km) and the main form's design view
// (35°40′17″ N 138°14′31″ E facing north, 50 km). All files lie in one folder.

#include <string>
#include <vector>

namespace kestal::tools {

// A first-level mesh by its latitude and longitude codes; a second-level mesh adds its row and
// column digits (0..7 from the south and the west).
struct MeshCode {
    int latitudeCode, longitudeCode;
    int row = -1, column = -1;
};

// The meshes of the sample: 250 m meshes for which the mesh map holds data, and 50 m meshes.
std::vector<MeshCode> SampleSemMeshes();
std::vector<MeshCode> SampleMemMeshes();

// The name of the marker file written after every data file.
inline constexpr const char* kCompleteMarker = ".complete";

// Writes every file of the sample into folder (made if absent), then the marker. Returns an empty
// string on success, else a message naming what failed.
std::string WriteSampleTerrain(const std::string& folder);

} // namespace kestal::tools
