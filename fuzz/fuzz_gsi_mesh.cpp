// The 250 m and 1 km mesh readers through AssembleRow on arbitrary file bytes. The first byte
// chooses the file: a full 250 m file (mesh 5339), a compact one (5239), a full 1 km file, a
// compact one, or an "AV.TEM" file; the next two bytes choose a mesh row.

#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "terrain/row_assembly.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestal;
    if (size < 3) return 0;
    static const char* const kNames[] = {"5339.SEM", "5239.SEM", "5339.TEM", "5239.TEM", "5339AV.TEM"};
    const std::string name = kNames[data[0] % 5];
    const int t = (data[1] | data[2] << 8) % 320; // mesh row from the north
    const int a = name[1] == '3' ? 53 : 52;
    fuzz::WriteBytes(name, data + 3, size - 3);
    {
        fuzz::TerrainEngine rig(SourceKind::Gsi, 38, 40, 960, 1280);
        for (const int row : {t, 0, 319}) {
            const int r = (a - 50) * 320 - 1 - row;
            AssembleRow(rig.engine, r, *rig.row);
            AssembleRow(rig.engine, r - 1, *rig.row); // the next row south, as the sweep asks
        }
    }
    fuzz::RemoveFile(name);
    return 0;
}
