#include "terrain/row_assembly.h"

#include <algorithm>

#include "formats/usgs_dcw.h"
#include "platform/block_file.h"
#include "terrain/gsi_mesh.h"
#include "terrain/mesh_reading.h"

namespace kestal {

namespace {

constexpr int kKashmirHeader = 3, kKashmirRecord = 2400, kKashmirRowBytes = 60;

// The one height correction the engine knows: the 250 m cell at 36°20'15" N, 137°39'00" E
// (southern and western edges) is 3180 m whatever the file holds.
constexpr int kCorrectedRow = 1122, kCorrectedLonCode = 37, kCorrectedColumn = 208;
constexpr float kCorrectedHeight = 3180.0f;

int ColumnCount(const TerrainState& terrain) { return std::clamp(terrain.N, 0, kMaxGridColumns); }

void FillAll(HeightRow& row, int columns, float height) {
    for (int column = 0; column < columns; ++column) SetColumn(row, column, height);
}

void CorrectHeight(const TerrainState& terrain, int r, HeightRow& row) {
    if (r == kCorrectedRow && terrain.L <= kCorrectedLonCode && kCorrectedLonCode <= terrain.E)
        SetColumn(row, (kCorrectedLonCode - terrain.L) * 320 + kCorrectedColumn, kCorrectedHeight);
}

void RaiseToSeaLevel(float seaLevel, int columns, HeightRow& row) {
    for (int column = 0; column < columns; ++column)
        if (Column(row, column) < seaLevel) SetColumn(row, column, seaLevel);
}

} // namespace

void ReadKashmirRow(Engine& engine, int r, int a, int c, int L, HeightRow& row) {
    const TerrainState& terrain = engine.terrain;
    BlockFile& file = engine.terrain.blockFile;
    const int base = (c - L) * 320;
    const int R = ((r + 16000) % 320) / 40; // second-level row digit
    const int u = (r + 16000) % 40;         // row inside the second-level mesh, from the south
    for (int C = 0; C < 8; ++C) {
        const int b = base + 40 * C;
        int record = 0;
        if (c >= kLonCodeFirst && c <= kLonCodeLast && a >= kLatCodeFirst && a <= kLatCodeLast && R >= 0 && u >= 0) {
            const auto& table = terrain.meshIndex;
            const auto latitude = static_cast<std::size_t>(a - kLatCodeFirst);
            const auto entry = static_cast<std::size_t>(((c - kLonCodeFirst) * 8 + R) * 8 + C);
            if (latitude < table.size() && entry < table[latitude].size()) record = table[latitude][entry];
        }
        const std::int64_t position =
            kKashmirHeader + static_cast<std::int64_t>(kKashmirRecord) * (record - 1) + kKashmirRowBytes * u;
        if (record <= 0 || !SeekRecord(file, position, kKashmirRowBytes)) {
            for (int j = 0; j < 40; ++j) SetColumn(row, b + j, kNoData);
            continue;
        }
        // 40 heights of 12 bits packed in pairs into 3 bytes; a stored value s is s - 1 metres.
        for (int g = 0; g < 20; ++g) {
            const int x = GetByte(file), y = GetByte(file), z = GetByte(file);
            const int first = x + 256 * (y % 16) - 1;
            const int second = 16 * z + y / 16 - 1;
            SetColumn(row, b + 2 * g, first == -1 ? kNoData : static_cast<float>(first));
            SetColumn(row, b + 2 * g + 1, second == -1 ? kNoData : static_cast<float>(second));
        }
    }
}

void AssembleRow(Engine& engine, int r, HeightRow& row, std::vector<std::uint8_t>* colourRow) {
    const TerrainState& terrain = engine.terrain;
    const int columns = ColumnCount(terrain);
    const float seaLevel = engine.settings.seaLevel;
    // Meshes beyond the row's width are not read: a grid is at most 15 first-level meshes wide.
    const int lastGsiCode = std::min(terrain.E, terrain.L + kMaxGridColumns / 320 - 1);
    switch (engine.settings.sourceKind) {
    case SourceKind::Gsi:
    case SourceKind::Automatic: {
        const int a = (r + 16000) / 320 + 1;
        for (int c = terrain.L; c <= lastGsiCode; ++c) ReadGsiRow(engine, r, a, c, terrain.L, row);
        CorrectHeight(terrain, r, row);
        break;
    }
    case SourceKind::Kashmir: {
        const int a = (r + 16000) / 320 + 1;
        for (int c = terrain.L; c <= lastGsiCode; ++c) ReadKashmirRow(engine, r, a, c, terrain.L, row);
        CorrectHeight(terrain, r, row);
        break;
    }
    case SourceKind::Mesh50: {
        const int a = (r + 80000) / 1600 + 1;
        const int lastCode = std::min(terrain.E, terrain.L + kMaxGridColumns / 1600 - 1);
        for (int c = terrain.L; c <= lastCode; ++c)
            ReadMemRow(engine, r, a, c, terrain.L, engine.settings.dataFolder, row, colourRow);
        CloseDataFilesNotRead(engine.terrain, r);
        break;
    }
    case SourceKind::Usgs:
        if (r < 0 || r > terrain.T - 1) {
            FillAll(row, columns, seaLevel);
            return;
        }
        ReadDcwRow(engine.terrain.blockFile, terrain.T, terrain.dcwRowBytes, r, columns,
                   engine.settings.sceneKind == SceneKind::Mars || engine.settings.sceneKind == SceneKind::Canyon,
                   row);
        break;
    case SourceKind::NoTerrain:
    default:
        FillAll(row, columns, seaLevel);
        return;
    }
    RaiseToSeaLevel(seaLevel, columns, row);
}

} // namespace kestal
