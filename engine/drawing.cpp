/*
 * Sets up one drawing's buffers inside the engine and clears them when the object goes. The class
 * holds only a reference, so the engine must outlive it, and whatever reads these buffers, as
 * ReportDataFound reads the view and the mesh index, has to run before the destructor.
 */
#include "engine/drawing.h"

#include "core/depth_plane.h"
#include "terrain/gsi_mesh.h"

namespace kestal {

// Must precede ParseEngineParams, which dereferences the view untested; a second call discards
// options already read into it.
void Drawing::AllocateView() { engine_.view = std::make_unique<ViewSpec>(); }

void Drawing::AllocateRows() {
    engine_.terrain.nearRow = std::make_unique<HeightRow>();
    engine_.terrain.farRow = std::make_unique<HeightRow>();
    for (auto& sample : engine_.render.samples) sample = std::make_unique<TerrainSample>();
}

void Drawing::AllocatePicture(int H, bool depth) {
    ImagePlanes& picture = engine_.picture;
    // With H = 600, rows 0 to 599 are zeroed and 600 to kMaxHeight emptied, so no taller earlier
    // picture lingers.
    for (int y = 0; y <= kMaxHeight; ++y) {
        const auto row = static_cast<std::size_t>(y);
        if (y < H) {
            picture.blue[row].assign(kPlaneRowBytes, 0);
            picture.green[row].assign(kPlaneRowBytes, 0);
            picture.red[row].assign(kPlaneRowBytes, 0);
        } else {
            picture.blue[row] = {};
            picture.green[row] = {};
            picture.red[row] = {};
        }
    }
    if (depth) AllocateDepthPlane(picture, H);
    else ReleaseDepthPlane(picture);
}

Drawing::~Drawing() {
    TerrainState& terrain = engine_.terrain;
    // Not allocated by this class: ReadSceneName sizes both for the Landsat scene.
    terrain.nearColours = {};
    terrain.farColours = {};
    terrain.nearRow.reset();
    terrain.farRow.reset();
    terrain.meshIndex = {};
    ForgetKeptFiles(terrain);
    CloseBlockFile(terrain.blockFile);
    ImagePlanes& picture = engine_.picture;
    for (std::size_t row = 0; row <= static_cast<std::size_t>(kMaxHeight); ++row) {
        picture.red[row] = {};
        picture.green[row] = {};
        picture.blue[row] = {};
        picture.depth[row] = {};
    }
    for (auto& sample : engine_.render.samples) sample.reset();
    engine_.natural = NaturalScene{};
    engine_.view.reset();
}

} // namespace kestal
