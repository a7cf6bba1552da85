#pragma once
// The synthetic sample terrain in the engine's own formats: 250 m mesh files (".SEM", in the form
// the engine's mesh map gives each mesh) and 50 m mesh files (".MEM"), covering the engine's
// default view (35° N 138° E facing north, 150 km) and the main form's starting view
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

// A summit of the sample: its invented name, its position to the whole second and its height.
struct SampleSummit {
    const char* name; // UTF-8; every name is invented
    double latitude;  // degrees on WGS84, where the engine draws the summit (as the main form's
    double longitude; // starting view 35°40′17″ N 138°14′31″ E)
    int height;       // metres: the top of the 250 m grid as the engine draws it on WGS84 (the
                      // starting view's summit: the landscape's own height there)
};
// The summits of the sample, highest first: the starting view's summit, the volcano and the highest
// other tops of the landscape, each at least 6 km from the others.
std::vector<SampleSummit> SampleSummits();
// The name of the sample's peak list in its folder; started in that folder, or in the project
// folder with the sample in data/sample, the desktop program offers these peaks.
inline constexpr const char* kSamplePeakList = "YAMA.YMD";
// Writes the peak list (CP932 text of the みねかご format) into folder; an empty string on success.
std::string WriteSamplePeakList(const std::string& folder);

// The name of the marker file written after every data file.
inline constexpr const char* kCompleteMarker = ".complete";

// Writes every file of the sample and its peak list into folder (made if absent), then the marker. Returns an empty
// string on success, else a message naming what failed.
std::string WriteSampleTerrain(const std::string& folder);

} // namespace kestal::tools
