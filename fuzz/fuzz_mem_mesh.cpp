// The 50 m mesh reader with its row map, and the LANDSAT colour picture beside it, through
// AssembleRow on arbitrary bytes: the input is split into the ".MEM" file and the ".BMP" picture of
// second-level mesh 533945; the byte after the split chooses the row inside the mesh.

#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "terrain/row_assembly.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestal;
    const fuzz::Split split = fuzz::SplitInput(data, size);
    if (split.secondSize < 1) return 0;
    const int u = split.second[0] % 200;
    fuzz::WriteBytes("533945.MEM", split.first, split.firstSize);
    fuzz::WriteBytes("533945.BMP", split.second + 1, split.secondSize - 1);
    {
        fuzz::TerrainEngine rig(SourceKind::Mesh50, 38, 40, 4800, 1280);
        rig.engine.settings.sceneKind = SceneKind::Landsat;
        // Mesh 5339, second-level row 4: grid rows (53 - 51) * 1600 + 4 * 200 + u.
        for (const int inside : {u, 0, 199}) AssembleRow(rig.engine, 2 * 1600 + 800 + inside, *rig.row, &rig.colours);
    }
    fuzz::RemoveFile("533945.MEM");
    fuzz::RemoveFile("533945.BMP");
    return 0;
}
