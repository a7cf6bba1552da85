#pragma once
// What the terrain tests share: an engine over a data folder of its own, and the node positions
// of the grids as the renderer places them.

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "core/engine_state.h"
#include "platform/screen_console.h"
#include "tests/fixtures/format_writers.h"
#include "tests/fixtures/temp_folder.h"

namespace kestal::testing {

struct TerrainRig {
    fixtures::TempFolder folder;
    ScreenConsole console;
    Engine engine;
    std::unique_ptr<HeightRow> row = std::make_unique<HeightRow>();

    TerrainRig() {
        engine.console = &console;
        engine.view = std::make_unique<ViewSpec>();
        engine.settings.dataFolder = folder.DataFolder();
        engine.terrain.meshIndex.assign(kLatCodes, std::vector<std::uint16_t>(kLonCodes * 8 * 8, 0));
        row->fill(12345.0f); // anything a reader leaves alone shows up
    }
    // Column c of the row.
    float At(int c) const { return (*row)[static_cast<std::size_t>(c + 1)]; }
    void Grid(SourceKind source, int L, int E, int N, int T = 1280) {
        engine.settings.sourceKind = source;
        engine.terrain.L = L;
        engine.terrain.E = E;
        engine.terrain.N = N;
        engine.terrain.T = T;
    }
};

// The renderer's node positions of the GSI grids (cell centres counted from 34° N and from the
// grid's western edge), degrees.
inline double Node250Latitude(int r) { return 34 + (r + 0.5) / 480; }
inline double Node250Longitude(int L, int c) { return 100 + L + (c + 0.5) / 320; }
inline double Node50Latitude(int r) { return 34 + (r + 0.5) / 2400; }
inline double Node50Longitude(int L, int c) { return 100 + L + (c + 0.5) / 1600; }

// A smooth landscape that gives every node of a few meshes its own height (metres, 0.1 m steps
// being what the GSI files keep).
inline double Slope(double latitude, double longitude) { return 500 + 900 * (latitude - 33) + 300 * (longitude - 137); }

inline void CutFile(const std::string& path, std::uintmax_t bytes) { std::filesystem::resize_file(path, bytes); }

} // namespace kestal::testing
