#include "terrain/row_assembly.h"

#include <algorithm>

#include "core/height_columns.h"
#include "formats/kashmir_mesh.h"
#include "formats/usgs_dcw.h"
#include "platform/block_file.h"

namespace kestal {

namespace {

// The one height correction the engine knows: the 250 m cell at 36°20'15" N, 137°39'00" E
// (southern and western edges) is 3180 m whatever the file holds.
constexpr int kCorrectedRow = 1122, kCorrectedLonCode = 37, kCorrectedColumn = 208;
constexpr float kCorrectedHeight = 3180.0f;

int ColumnCount(const TerrainState& terrain) { return std::clamp(terrain.N, 0, kMaxGridColumns); }

void FillAll(HeightRow& row, int columns, float height) {
    for (int column = 0; column < columns; ++column) SetColumn(row, column, height);
}

void CorrectHeight(const TerrainState& terrain, int r, HeightRow& row) {
    // Columns count from the western edge of mesh L, so with L = 36 the cell is column 320 + 208 =
    // 528.
    if (r == kCorrectedRow && terrain.L <= kCorrectedLonCode && kCorrectedLonCode <= terrain.E)
        SetColumn(row, (kCorrectedLonCode - terrain.L) * 320 + kCorrectedColumn, kCorrectedHeight);
}

// Every height below the sea level is raised to it; a point without data becomes the mark of one.
void RaiseToSeaLevel(float seaLevel, int columns, HeightRow& row) {
    // Columns 0 .. columns - 1 of the row, without a test of each against the row's ends.
    float* const heights = row.data() + 1;
    const int count = std::clamp(columns, 0, kHeightRowSize - 1);
    const float noData = NoDataHeight(seaLevel);
    for (int column = 0; column < count; ++column) {
        const float height = heights[column];
        heights[column] = height == kNoData ? noData : height < seaLevel ? seaLevel : height;
    }
}

// Fills the row as AssembleRow does and, when listed is given, lists the kept 50 m records instead of
// reading them. True when the row's heights are to be raised to the sea level: at once without
// listed, else by the caller once the records are read.
bool AssembleRowInto(Engine& engine, int r, HeightRow& row, std::vector<std::uint8_t>* colourRow,
                     std::vector<ListedRecord>* listed) {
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
        for (int c = terrain.L; c <= lastGsiCode; ++c)
            ReadKashmirRow(engine.terrain.blockFile, terrain.meshIndex, r, a, c, terrain.L, row);
        CorrectHeight(terrain, r, row);
        break;
    }
    case SourceKind::Mesh50: {
        const int a = (r + 80000) / 1600 + 1;
        const int lastCode = std::min(terrain.E, terrain.L + kMaxGridColumns / 1600 - 1);
        for (int c = terrain.L; c <= lastCode; ++c)
            ReadMemRow(engine, r, a, c, terrain.L, engine.settings.dataFolder, row, colourRow, listed);
        CloseDataFilesNotRead(engine.terrain, r);
        break;
    }
    case SourceKind::Usgs:
        if (r < 0 || r > terrain.T - 1) {
            FillAll(row, columns, NoDataHeight(seaLevel));
            return false;
        }
        ReadDcwRow(engine.terrain.blockFile, terrain.T, terrain.dcwRowBytes, r, columns,
                   engine.settings.sceneKind == SceneKind::Mars || engine.settings.sceneKind == SceneKind::Canyon, row);
        break;
    case SourceKind::NoTerrain:
    default: FillAll(row, columns, seaLevel); return false;
    }
    if (listed == nullptr) RaiseToSeaLevel(seaLevel, columns, row);
    return true;
}

} // namespace

void AssembleRow(Engine& engine, int r, HeightRow& row, std::vector<std::uint8_t>* colourRow) {
    AssembleRowInto(engine, r, row, colourRow, nullptr);
}

bool AssembleRowListing(Engine& engine, int r, HeightRow& row, std::vector<std::uint8_t>* colourRow,
                        std::vector<ListedRecord>& listed) {
    return AssembleRowInto(engine, r, row, colourRow, &listed);
}

void RaiseRowToSeaLevel(const Engine& engine, HeightRow& row) {
    RaiseToSeaLevel(engine.settings.seaLevel, ColumnCount(engine.terrain), row);
}

} // namespace kestal
