#pragma once
// What the tool tests share: an engine that reads a folder of mesh files with its own readers, and
// the positions at which the engine draws the nodes of each grid.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "formats/kashmir_mesh.h"
#include "platform/screen_console.h"
#include "terrain/gsi_mesh.h"
#include "tests/fixtures/temp_folder.h"

namespace kestal::tools::testing {

// The engine's readers over one folder.
struct ReaderRig {
    ScreenConsole console;
    Engine engine;
    std::unique_ptr<HeightRow> row = std::make_unique<HeightRow>();

    explicit ReaderRig(const std::string& folder) {
        engine.console = &console;
        engine.view = std::make_unique<ViewSpec>();
        engine.settings.dataFolder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
        ClearKashmirIndex(engine.terrain.meshIndex);
    }
    // Heights of 250 m grid row r in mesh (a, c), as the engine reads them (-0.001: no data).
    std::vector<float> Sem(int r, int a, int c) {
        ReadGsiRow(engine, r, a, c, c, *row);
        return {row->begin() + 1, row->begin() + 1 + 320};
    }
    // Heights of 50 m grid row r in mesh (a, c).
    std::vector<float> Mem(int r, int a, int c) {
        ReadMemRow(engine, r, a, c, c, engine.settings.dataFolder, *row, nullptr);
        return {row->begin() + 1, row->begin() + 1 + 1600};
    }
};

inline bool IsNoData(float h) { return h == kNoData; }

// Grid rows of the engine (counted northward, 0 at 34° N) that fall in latitude code a.
inline int FirstSemRow(int a) { return (a - 51) * 320; }
inline int FirstMemRow(int a) { return (a - 51) * 1600; }

// Where the engine draws node (row r, column j of the mesh of longitude code c), WGS84 degrees:
// the cell centre of the grid plus the fixed shift of the Tokyo datum (+12″, −12″).
inline double Drawn250Latitude(int r) { return 34 + (r + 0.5) / 480 + 12.0 / 3600; }
inline double Drawn250Longitude(int c, int j) { return 100 + c + (j + 0.5) / 320 - 12.0 / 3600; }
inline double Drawn50Latitude(int r) { return 34 + (r + 0.5) / 2400 + 12.0 / 3600; }
inline double Drawn50Longitude(int c, int j) { return 100 + c + (j + 0.5) / 1600 - 12.0 / 3600; }

} // namespace kestal::tools::testing
