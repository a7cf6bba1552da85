#include "render/row_sweep.h"

#include <memory>
#include <numbers>
#include <utility>

#include "core/numbers.h"
#include "render/fast_pass.h"
#include "render/near_ground.h"
#include "render/pass_plan.h"
#include "render/quad_sweep.h"
#include "terrain/data_extent.h"
#include "terrain/gsi_mesh.h"
#include "terrain/row_assembly.h"

namespace kestal {
namespace {

// Swaps the near and far rows and fills the near ones with grid row r.
void AdvanceRows(Engine& engine, int r) {
    TerrainState& terrain = engine.terrain;
    std::swap(terrain.nearRow, terrain.farRow);
    std::swap(terrain.nearColours, terrain.farColours);
    AssembleRow(engine, r, *terrain.nearRow, UsesColourRows(engine) ? &terrain.nearColours : nullptr);
}

Corners CornersOf(Engine& engine) {
    auto& samples = engine.render.samples;
    for (auto& sample : samples)
        if (!sample) sample = std::make_unique<TerrainSample>();
    return {samples[0].get(), samples[1].get(), samples[2].get(), samples[3].get()};
}

// The straightforward sweep: on the drawing's own thread, over the whole width, serving the console.
SweepContext StraightforwardSweep(Engine& engine, const PassConstants& pass) {
    SweepContext context{engine, WholePictureCanvas(engine), pass};
    context.console = engine.console.Get();
    return context;
}

void EnsureRows(TerrainState& terrain) {
    if (!terrain.nearRow) terrain.nearRow = std::make_unique<HeightRow>();
    if (!terrain.farRow) terrain.farRow = std::make_unique<HeightRow>();
}

void ClearMeshFileStatus(TerrainState& terrain) {
    for (auto& column : terrain.meshFileStatus) column.fill(0);
    ForgetKeptFiles(terrain);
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
    const int T = terrain.T, viewRow = terrain.viewRow;
    const int n = T - viewRow + extraRows;
    // i counts rows from the north, r = T - i; the pass ends at i = n.
    const DataRows data = DataRowsOf(engine);
    const double dataRows = data.any ? std::max(0.0, static_cast<double>(data.last) - (viewRow - extraRows)) : 0;
    const double poleRows = (90 - view.latitude * 180 / std::numbers::pi) * RowsPerDegree(grid) + extraRows;
    const int start = PassStart(n, PassRows(engine, grid, dataRows, poleRows));

    NearGround ground = StartNearGround(terrain, pass.columns);
    if (engine.render.path == RenderPath::Fast) {
        WriteFirstProgress(engine.console.Get(), T - n);
        int threads = 1;
        if (!DrawFastPass(engine, pass, true, grid, T - start, n - start + 1, T - n, ground, threads)) return;
        // A run the set-up has stopped (a viewpoint outside the data) draws no ground either.
        if (engine.stopRequested == 0) DrawNearGround(engine, ground, true, threads);
        return;
    }
    AssembleRow(engine, T - start, *terrain.nearRow, UsesColourRows(engine) ? &terrain.nearColours : nullptr);
    KeepNearRow(ground, terrain, T - start, UsesColourRows(engine));
    WriteFirstProgress(engine.console.Get(), T - n);
    SweepContext straightforward = StraightforwardSweep(engine, pass);
    Corners q = CornersOf(engine);

    for (int i = start + 1; i <= n; ++i) {
        const int r = T - i;
        if (engine.stopRequested != 0) return;
        WriteProgress(engine.console.Get(), r, T - n);
        AdvanceRows(engine, r);
        KeepNearRow(ground, terrain, r, UsesColourRows(engine));
        SweepNorthRow(straightforward, grid, r, q);
    }
    // A run the set-up has stopped (a viewpoint outside the data) draws no ground either.
    if (engine.stopRequested == 0) DrawNearGround(engine, ground, true, 1);
}

void DrawSouthPass(Engine& engine) {
    ViewSpec& view = *engine.view;
    TerrainState& terrain = engine.terrain;
    EnsureRows(terrain);
    view.passFlag = 1;
    const Grid grid = GridOf(engine.settings.sourceKind);
    const PassConstants pass = ConstantsOf(engine, false);
    const int viewRow = terrain.viewRow;
    const int m = viewRow + 1;
    const DataRows data = DataRowsOf(engine);
    const double dataRows = data.any ? std::max(0.0, static_cast<double>(m) - data.first) : 0;
    const double poleRows = (view.latitude * 180 / std::numbers::pi + 90) * RowsPerDegree(grid) + 1;
    const int start = PassStart(m, PassRows(engine, grid, dataRows, poleRows));

    NearGround ground = StartNearGround(terrain, pass.columns);
    if (engine.render.path == RenderPath::Fast) {
        WriteFirstProgress(engine.console.Get(), m);
        int threads = 1;
        if (!DrawFastPass(engine, pass, false, grid, start, m - start + 1, m, ground, threads)) return;
        // A run the set-up has stopped (a viewpoint outside the data) draws no ground either.
        if (engine.stopRequested == 0) DrawNearGround(engine, ground, false, threads);
        return;
    }
    AssembleRow(engine, start, *terrain.nearRow, UsesColourRows(engine) ? &terrain.nearColours : nullptr);
    KeepNearRow(ground, terrain, start, UsesColourRows(engine));
    WriteFirstProgress(engine.console.Get(), m);
    SweepContext straightforward = StraightforwardSweep(engine, pass);
    Corners q = CornersOf(engine);

    int r = start;
    while (r < m) {
        ++r;
        if (engine.stopRequested != 0) return;
        WriteProgress(engine.console.Get(), r, m);
        AdvanceRows(engine, r);
        KeepNearRow(ground, terrain, r, UsesColourRows(engine));
        SweepSouthRow(straightforward, r, q);
    }
    // A run the set-up has stopped (a viewpoint outside the data) draws no ground either.
    if (engine.stopRequested == 0) DrawNearGround(engine, ground, false, 1);
}

void DrawTerrain(Engine& engine) {
    // A drawing stopped or given up before it began (a viewpoint out of range) sweeps nothing: its
    // grid may lie anywhere, and a pass would set up millions of columns for no picture.
    if (engine.stopRequested != 0) return;
    ViewSpec& view = *engine.view;
    EngineSettings& settings = engine.settings;
    const double pictureAngle = view.horizontalAngle;
    engine.render.passes.clear();
    // The fast path's rows are read in order by one thread at a time.
    engine.terrain.reading = engine.render.path == RenderPath::Fast ? RowReading::KeepFiles : RowReading::Plain;
    auto runPass = [&](bool south, double reference) {
        view.passReferenceDirection = reference;
        settings.Xoff = NearestOffset(settings.W / pictureAngle * reference);
        engine.render.passes.push_back({static_cast<std::uint8_t>(south ? 1 : 0), reference, settings.Xoff});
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
    ForgetKeptFiles(engine.terrain);
}

} // namespace kestal
