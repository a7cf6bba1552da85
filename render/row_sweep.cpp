#include "render/row_sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

#include "engine/numbers.h"
#include "render/line_drawing.h"
#include "render/surface_fill.h"
#include "render/view_geometry.h"
#include "terrain/row_assembly.h"

namespace kestal {
namespace {

enum class Sweep { NorthLeft, NorthRight, SouthEast, SouthWest };

enum class Grid { Mesh50, Seconds30, Mesh250 };

Grid GridOf(SourceKind source) {
    if (source == SourceKind::Mesh50) return Grid::Mesh50;
    if (source == SourceKind::Usgs) return Grid::Seconds30;
    return Grid::Mesh250;
}

// Distances and counts that stay fixed through one pass.
struct PassConstants {
    double farthest = 0;         // metres
    double skipStep = 0;         // metres: 1.2 grid steps
    double nearEdgeDistance = 0; // metres: line drawing draws the near edge of quads nearer than this
    double nearQuadDistance = 0; // metres: quads this near the viewer's column are skipped or curtained
    int marginColumns = 0;       // north pass: columns swept either side of the viewer south of it
    int columns = 0;             // usable columns of the grid
};

// Grid rows within the distance (metres) along a meridian.
double RowsWithin(const ViewSpec& view, Grid grid, double distance) {
    double rowsPerArcMinute = grid == Grid::Mesh50 ? 40 : grid == Grid::Seconds30 ? 2 : 8;
    return distance / view.semiMajorAxis * (180 / std::numbers::pi) * 60 * rowsPerArcMinute;
}

PassConstants ConstantsOf(const Engine& engine, bool north) {
    const ViewSpec& view = *engine.view;
    double spacing = view.gridSpacing;
    PassConstants pass;
    pass.farthest = view.farthestDistance;
    pass.skipStep = 1.2 * spacing;
    pass.nearEdgeDistance = (north ? 3 : 2.5) * spacing;
    pass.nearQuadDistance = (north ? 53 : 13) * spacing;
    pass.marginColumns = MarginColumns(view);
    pass.columns = GridColumnCount(engine.terrain);
    return pass;
}

void WriteProgress(Engine& engine, int row, int last) {
    if (engine.console == nullptr) return;
    engine.console->GoTo(1, 13);
    engine.console->WriteInt(row, 5);
    engine.console->Write(" ->");
    engine.console->WriteInt(last, 5);
    engine.console->GoTo(1, 13);
}

void WriteFirstProgress(Engine& engine, int last) {
    if (engine.console == nullptr) return;
    engine.console->GoTo(1, 13);
    engine.console->Write("      ->");
    engine.console->WriteInt(last, 5);
    engine.console->GoTo(1, 13);
}

bool UsesColourRows(const Engine& engine) {
    return engine.settings.sceneKind == SceneKind::Landsat;
}

// Swaps the near and far rows and fills the near ones with grid row r.
void AdvanceRows(Engine& engine, int r) {
    TerrainState& terrain = engine.terrain;
    std::swap(terrain.nearRow, terrain.farRow);
    std::swap(terrain.nearColours, terrain.farColours);
    AssembleRow(engine, r, *terrain.nearRow, UsesColourRows(engine) ? &terrain.nearColours : nullptr);
}

// Samples grid node (r, c) with its height from the far or the near row; for LANDSAT also its colour.
void MakeSample(Engine& engine, const PassConstants& pass, int r, int c, bool onFarRow, TerrainSample& sample) {
    const TerrainState& terrain = engine.terrain;
    const HeightRow& heights = onFarRow ? *terrain.farRow : *terrain.nearRow;
    // A viewpoint at the very edge of a grid sends the sweeps one or two columns past it; those
    // nodes take the height of the edge column rather than reading outside the row.
    int readColumn = std::clamp(c, 0, std::max(pass.columns - 1, 0));
    SampleTerrain(engine, r, c, heights[static_cast<std::size_t>(readColumn + 1)], sample);
    if (UsesColourRows(engine)) {
        const std::vector<std::uint8_t>& colours = onFarRow ? terrain.farColours : terrain.nearColours;
        auto base = static_cast<std::size_t>(3 * readColumn);
        if (base + 2 < colours.size()) sample.colour = {colours[base + 2], colours[base + 1], colours[base]};
    }
}

// Columns a sweep may jump over when its inner near corner lies beyond the farthest distance.
int SkipColumns(const PassConstants& pass, const TerrainSample& innerNear) {
    if (innerNear.distance <= pass.farthest + pass.skipStep) return 0;
    return static_cast<int>(Trunc((innerNear.distance - pass.farthest) / pass.skipStep));
}

void Dispatch(Engine& engine, Sweep sweep, const PassConstants& pass, int c, int r, const TerrainSample& FL,
              const TerrainSample& FR, const TerrainSample& NL, const TerrainSample& NR) {
    const TerrainState& terrain = engine.terrain;
    const int viewCol = terrain.viewCol, viewRow = terrain.viewRow;
    const bool north = sweep == Sweep::NorthLeft || sweep == Sweep::NorthRight;
    const bool nearQuad = FL.distance < pass.nearQuadDistance;

    if (nearQuad && (north ? r <= viewRow : r >= viewRow)) {
        bool touchesViewColumn = false;
        switch (sweep) {
        case Sweep::NorthLeft: touchesViewColumn = c >= viewCol; break;
        case Sweep::NorthRight: touchesViewColumn = c <= viewCol + 1; break;
        case Sweep::SouthEast: touchesViewColumn = c <= viewCol; break;
        case Sweep::SouthWest: touchesViewColumn = c >= viewCol - 1; break;
        }
        if (touchesViewColumn) return;
    }

    if (engine.settings.drawMode == DrawMode::LineDrawing) {
        const bool cut = CutAtTheSeam(engine, c);
        if (sweep == Sweep::NorthLeft || sweep == Sweep::SouthEast) {
            DrawLine(engine, NL, FL, cut);
            DrawLine(engine, FL, FR, cut);
        } else {
            DrawLine(engine, NR, FR, cut);
            DrawLine(engine, FR, FL, cut);
        }
        bool nearEdge = NL.distance < pass.nearEdgeDistance || NR.distance < pass.nearEdgeDistance;
        double viewLatitude = engine.view->latitude;
        bool beyondViewpoint = north ? NL.latitude > viewLatitude : NL.latitude < viewLatitude;
        if (nearEdge && beyondViewpoint) DrawLine(engine, NL, NR, cut);
        return;
    }

    if (nearQuad && std::abs(c - viewCol) + std::abs(r - viewRow) <= 4) {
        bool rightEdge = sweep == Sweep::NorthLeft || sweep == Sweep::SouthWest;
        if (rightEdge) DrawCurtain(engine, c, FR, NR);
        else DrawCurtain(engine, c, FL, NL);
        FillQuad(engine, c, FL, FR, NL, NR);
        DrawCurtain(engine, c, NL, NR);
    } else {
        FillQuad(engine, c, FL, FR, NL, NR);
    }
}

struct Corners {
    TerrainSample *FL, *FR, *NL, *NR;
};

Corners CornersOf(Engine& engine) {
    auto& samples = engine.render.samples;
    for (auto& sample : samples)
        if (!sample) sample = std::make_unique<TerrainSample>();
    return {samples[0].get(), samples[1].get(), samples[2].get(), samples[3].get()};
}

void EnsureRows(TerrainState& terrain) {
    if (!terrain.nearRow) terrain.nearRow = std::make_unique<HeightRow>();
    if (!terrain.farRow) terrain.farRow = std::make_unique<HeightRow>();
}

void ClearMeshFileStatus(TerrainState& terrain) {
    for (auto& column : terrain.meshFileStatus) column.fill(0);
}

} // namespace

void DrawNorthPass(Engine& engine) {
    ViewSpec& view = *engine.view;
    TerrainState& terrain = engine.terrain;
    EnsureRows(terrain);
    view.passFlag = 0;
    const Grid grid = GridOf(engine.settings.sourceKind);
    const PassConstants pass = ConstantsOf(engine, true);
    const int extraRows = grid == Grid::Seconds30 ? 1 : grid == Grid::Mesh50 ? 10 : 2;
    const int T = terrain.T, viewRow = terrain.viewRow, viewCol = terrain.viewCol;
    const int n = T - viewRow + extraRows;
    const int start = NearestInt(n - RowsWithin(view, grid, pass.farthest)) - 3;
    const int rowColumns = static_cast<int>(terrain.nearRow->size()) - 1;

    AssembleRow(engine, T - start, *terrain.nearRow, UsesColourRows(engine) ? &terrain.nearColours : nullptr);
    WriteFirstProgress(engine, T - n);
    Corners q = CornersOf(engine);

    for (int i = start + 1; i <= n; ++i) {
        const int r = T - i;
        if (engine.stopRequested != 0) return;
        WriteProgress(engine, r, T - n);
        AdvanceRows(engine, r);

        // Left sweep: from the west toward the viewpoint's column.
        int c = r < viewRow ? std::max(viewCol - pass.marginColumns, 0) : 0;
        MakeSample(engine, pass, r + 1, c, true, *q.FR);
        MakeSample(engine, pass, r, c, false, *q.NR);
        while (c < viewCol) {
            ++c;
            std::swap(q.FL, q.FR);
            std::swap(q.NL, q.NR);
            MakeSample(engine, pass, r + 1, c, true, *q.FR);
            MakeSample(engine, pass, r, c, false, *q.NR);
            if (q.NL->distance >= pass.farthest && q.NR->distance >= pass.farthest) {
                if (c < viewCol) c = std::min(c + SkipColumns(pass, *q.NR), viewCol);
                continue;
            }
            Dispatch(engine, Sweep::NorthLeft, pass, c, r, *q.FL, *q.FR, *q.NL, *q.NR);
        }

        // Right sweep: from the east toward the viewpoint's column.
        int c1 = grid == Grid::Seconds30 || r >= viewRow ? terrain.N - 1 : viewCol + pass.marginColumns;
        if (c1 > rowColumns - 1) c1 = rowColumns - 2;
        c1 = std::min(c1, pass.columns - 1);
        MakeSample(engine, pass, r + 1, c1, true, *q.FL);
        MakeSample(engine, pass, r, c1, false, *q.NL);
        c = c1 + 1;
        while (c > viewCol) {
            --c;
            std::swap(q.FR, q.FL);
            std::swap(q.NR, q.NL);
            MakeSample(engine, pass, r + 1, c - 1, true, *q.FL);
            MakeSample(engine, pass, r, c - 1, false, *q.NL);
            if (q.NL->distance >= pass.farthest && q.NR->distance >= pass.farthest) {
                if (c > viewCol) c = std::max(c - SkipColumns(pass, *q.NL), viewCol);
                continue;
            }
            Dispatch(engine, Sweep::NorthRight, pass, c, r, *q.FL, *q.FR, *q.NL, *q.NR);
        }
    }
}

void DrawSouthPass(Engine& engine) {
    ViewSpec& view = *engine.view;
    TerrainState& terrain = engine.terrain;
    EnsureRows(terrain);
    view.passFlag = 1;
    const Grid grid = GridOf(engine.settings.sourceKind);
    const PassConstants pass = ConstantsOf(engine, false);
    const int viewRow = terrain.viewRow, viewCol = terrain.viewCol;
    const int m = viewRow + 1;
    const int start = NearestInt(m - RowsWithin(view, grid, pass.farthest)) - 3;

    AssembleRow(engine, start, *terrain.nearRow, UsesColourRows(engine) ? &terrain.nearColours : nullptr);
    WriteFirstProgress(engine, m);
    Corners q = CornersOf(engine);

    int r = start;
    while (r < m) {
        ++r;
        if (engine.stopRequested != 0) return;
        WriteProgress(engine, r, m);
        AdvanceRows(engine, r);

        // East sweep (the picture's left part): from the grid's last column toward the viewer.
        const int eastLast = viewCol - 2;
        int c = pass.columns - 1;
        MakeSample(engine, pass, r - 1, c, true, *q.FR);
        MakeSample(engine, pass, r, c, false, *q.NR);
        while (c > eastLast) {
            --c;
            std::swap(q.FL, q.FR);
            std::swap(q.NL, q.NR);
            MakeSample(engine, pass, r - 1, c, true, *q.FR);
            MakeSample(engine, pass, r, c, false, *q.NR);
            if (q.NL->distance >= pass.farthest && q.NR->distance >= pass.farthest) {
                if (c > viewCol) c = std::max(c - SkipColumns(pass, *q.NR), eastLast);
                continue;
            }
            Dispatch(engine, Sweep::SouthEast, pass, c, r, *q.FL, *q.FR, *q.NL, *q.NR);
        }

        // West sweep (the picture's right part): from column 0 toward the viewer.
        const int westLast = viewCol - 1;
        MakeSample(engine, pass, r - 1, 0, true, *q.FL);
        MakeSample(engine, pass, r, 0, false, *q.NL);
        c = -1;
        while (c < westLast) {
            ++c;
            std::swap(q.FR, q.FL);
            std::swap(q.NR, q.NL);
            MakeSample(engine, pass, r - 1, c + 1, true, *q.FL);
            MakeSample(engine, pass, r, c + 1, false, *q.NL);
            if (q.NL->distance >= pass.farthest && q.NR->distance >= pass.farthest) {
                if (c < viewCol) c = std::min(c + SkipColumns(pass, *q.NL), westLast);
                continue;
            }
            Dispatch(engine, Sweep::SouthWest, pass, c, r, *q.FL, *q.FR, *q.NL, *q.NR);
        }
    }
}

int MarginColumns(const ViewSpec& view) { return NearestInt(16500 / view.gridSpacing); }

bool CutAtTheSeam(const Engine& engine, int c) {
    const int viewCol = engine.terrain.viewCol, margin = MarginColumns(*engine.view);
    return engine.view->passFlag == 0 || (c >= viewCol - margin && c + 1 <= viewCol + margin);
}

void DrawTerrain(Engine& engine) {
    ViewSpec& view = *engine.view;
    EngineSettings& settings = engine.settings;
    const double pictureAngle = view.horizontalAngle;
    auto runPass = [&](bool south, double reference) {
        view.passReferenceDirection = reference;
        settings.Xoff = NearestInt(settings.W / pictureAngle * reference);
        if (south) DrawSouthPass(engine);
        else DrawNorthPass(engine);
    };

    double direction = view.viewDirection;
    if (direction <= 0) {
        runPass(true, direction + 90);
    } else {
        if (direction - pictureAngle / 2 < 0) runPass(true, direction + 90);
        if (direction + pictureAngle / 2 > 180) {
            view.viewDirection = direction - 360;
            runPass(true, view.viewDirection + 90);
        }
    }

    ClearMeshFileStatus(engine.terrain);

    direction = view.viewDirection;
    if (direction > 0) {
        runPass(false, direction - 90);
    } else {
        if (direction - pictureAngle / 2 < -180) runPass(false, direction + 270);
        if (direction + pictureAngle / 2 > 0) runPass(false, direction - 90);
    }
}

} // namespace kestal
