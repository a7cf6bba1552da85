// The Kashmir index and data file: the input is split into the index "SEM.IDX" and the data file
// "SEM.MSH"; the index is read as the data-source resolution reads it, then rows of every mesh it
// names are assembled.

#include <cstdint>

#include "engine/data_source.h"
#include "fuzz/fuzz_support.h"
#include "platform/block_file.h"
#include "terrain/row_assembly.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestal;
    const fuzz::Split split = fuzz::SplitInput(data, size);
    fuzz::WriteBytes("SEM.IDX", split.first, split.firstSize);
    fuzz::WriteBytes("SEM.MSH", split.second, split.secondSize);
    {
        fuzz::TerrainEngine rig(SourceKind::Kashmir, 38, 40, 960, 1280);
        rig.engine.settings.referenceName = "SEM.MSH";
        ResolveDataSource(rig.engine);
        TerrainState& terrain = rig.engine.terrain;
        if (OpenBlockFile(terrain.blockFile, rig.engine.missingFiles, rig.engine.settings.dataFolder + "SEM.MSH") ==
            0) {
            // Rows of latitude code 53 (mesh rows 640..959): the first, one in each second-level row, the last.
            for (int r = 640; r < 960; r += 39) AssembleRow(rig.engine, r, *rig.row);
            AssembleRow(rig.engine, 959, *rig.row);
            CloseBlockFile(terrain.blockFile);
        }
    }
    fuzz::RemoveFile("SEM.IDX");
    fuzz::RemoveFile("SEM.MSH");
    return 0;
}
