#pragma once
// What the fuzz targets share: a folder of their own to write the input files into, and an engine
// set up for one grid.

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "formats/gsi_mesh_file.h"
#include "formats/kashmir_mesh.h"
#include "formats/usgs_dcw.h"
#include "platform/block_file.h"
#include "platform/screen_console.h"

namespace kestal::fuzz {

// A folder of this process under the temporary folder, made once and removed at the end; the
// targets write their files only there.
inline char workFolderPath[4096];
inline const std::string& WorkFolder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kf-XXXXXX").string();
        if (pattern.size() >= sizeof workFolderPath || ::mkdtemp(pattern.data()) == nullptr) std::abort();
        pattern.copy(workFolderPath, pattern.size());
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(workFolderPath, ignored);
        });
        return pattern;
    }();
    return folder;
}

inline void WriteBytes(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(WorkFolder() + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void RemoveFile(const std::string& name) {
    std::error_code ignored;
    std::filesystem::remove(WorkFolder() + "/" + name, ignored);
}

// The input split at its first n bytes (n from its first two bytes, little-endian).
struct Split {
    const std::uint8_t* first;
    std::size_t firstSize;
    const std::uint8_t* second;
    std::size_t secondSize;
};
inline Split SplitInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return {data, 0, data, 0};
    std::size_t n = data[0] | static_cast<std::size_t>(data[1]) << 8;
    data += 2;
    size -= 2;
    if (n > size) n = size;
    return {data, n, data + n, size - n};
}

// An engine over the work folder for one grid, ready for AssembleRow.
struct TerrainEngine {
    ScreenConsole console;
    Engine engine;
    std::unique_ptr<HeightRow> row = std::make_unique<HeightRow>();
    std::vector<std::uint8_t> colours = std::vector<std::uint8_t>(14403, 0);

    TerrainEngine(SourceKind source, int L, int E, int N, int T) {
        engine.console = &console;
        engine.view = std::make_unique<ViewSpec>();
        engine.settings.dataFolder = WorkFolder() + "/";
        engine.settings.sourceKind = source;
        engine.terrain.meshIndex.assign(kLatCodes, std::vector<std::uint16_t>(kLonCodes * 8 * 8, 0));
        engine.terrain.L = L;
        engine.terrain.E = E;
        engine.terrain.N = N;
        engine.terrain.T = T;
        ClearMissingFiles(engine.missingFiles);
    }
};

// Small real terrain of every grid the engine draws, written once into a folder of the work folder:
// 250 m files (full and compact), a 1 km file, 50 m files with a LANDSAT picture, Kashmir files
// and the Japanese USGS file, all round 35 N 138 E. The option target draws over it, so that the
// readers, the sweep and the near ground of each grid see data (a drawing over an empty folder
// reaches none of them). Returns the folder, ending in "/".
inline const std::string& SmallTerrainFolder() {
    static const std::string folder = [] {
        const std::string path = WorkFolder() + "/terrain/";
        std::filesystem::create_directories(path);
        const HeightFunction hills = [](double latitude, double longitude) {
            return 600 + 500 * std::sin(latitude * 53) * std::cos(longitude * 41) - 300 * (35.2 - latitude);
        };
        for (const int a : {52, 53})
            for (const int c : {37, 38}) WriteSemFile(path, a, c, MeshForm::Full, hills);
        WriteSemFile(path, 51, 38, MeshForm::Compact, hills);
        WriteTemFile(path, 51, 37, MeshForm::Compact, false, hills);
        for (int R = 1; R <= 3; ++R)
            for (int C = 0; C <= 3; ++C) WriteMemFile(path, 52, 38, R, C, hills);
        WriteLandsatBmp(path, 52, 38, 2, 1, [](double latitude, double longitude) {
            return Bgr{static_cast<std::uint8_t>(std::fmod(latitude * 5000, 200)),
                       static_cast<std::uint8_t>(std::fmod(longitude * 3000, 200)), 90};
        });
        WriteKashmirFiles(path, "SEM.MSH", {"523811", "523812", "523821", "523822"}, hills);
        WriteDcwFile(path + "JN_DEM.BIL", 5, hills, DcwWindow{34.9, 35.5, 137.9, 138.9});
        return path;
    }();
    return folder;
}

} // namespace kestal::fuzz
