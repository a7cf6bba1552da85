// The USGS DCW reader through AssembleRow on arbitrary file bytes: the first byte chooses the row
// of the DCW file table, the rest is the file (usually far shorter than the table says: its
// northern rows, the last grid rows).

#include <cstdint>

#include "formats/usgs_dcw.h"
#include "fuzz/fuzz_support.h"
#include "platform/block_file.h"
#include "terrain/row_assembly.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestal;
    if (size < 1) return 0;
    const std::size_t tableRow = data[0] % kDcwFiles.size();
    const DcwFileRow& table = kDcwFiles[tableRow];
    fuzz::WriteBytes("DEM.BIL", data + 1, size - 1);
    {
        fuzz::TerrainEngine rig(SourceKind::Usgs, 0, 0, table.columns, table.rows);
        rig.engine.terrain.dcwFileIndex = static_cast<int>(tableRow);
        rig.engine.terrain.dcwRowBytes = 2 * table.columns;
        rig.engine.settings.sceneKind = data[0] & 0x80 ? SceneKind::Mars : SceneKind::Auto;
        TerrainState& terrain = rig.engine.terrain;
        if (OpenBlockFile(terrain.blockFile, rig.engine.missingFiles, rig.engine.settings.dataFolder + "DEM.BIL") ==
            0) {
            for (const int r : {table.rows - 1, table.rows - 2, table.rows - 3, 0, -1, table.rows})
                AssembleRow(rig.engine, r, *rig.row);
            CloseBlockFile(terrain.blockFile);
        }
    }
    fuzz::RemoveFile("DEM.BIL");
    return 0;
}
