// Timing of the renderer: whole drawings of a 1280 x 650 colour picture from fixture terrain, on
// the 250 m grid 150 km deep and on the 50 m grid, and the stages a drawing spends its time in.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "platform/screen_console.h"
#include "render/depth_plane.h"
#include "render/row_sweep.h"
#include "render/surface_fill.h"
#include "render/terrain_colour.h"
#include "render/view_geometry.h"
#include "tests/render_scene.h"

namespace kestal {
namespace {

using render_test::SceneOptions;

constexpr double kViewLatitude = 35.9, kViewLongitude = 138.5;

// Rolling hills and ridges of some hundreds of metres, with a higher range to the north.
double Landscape(double latitude, double longitude) {
    double hills = 500 + 350 * std::sin(longitude * 60) * std::cos(latitude * 45) +
                   250 * std::sin(longitude * 170 + 1) * std::sin(latitude * 130) +
                   120 * std::cos(longitude * 400) * std::sin(latitude * 380);
    double range = std::max(0.0, 1800 * std::cos((latitude - 36.6) * 6) * std::cos((longitude - 138.4) * 3));
    return std::max(0.0, hills + range);
}

SceneOptions BenchScene(SourceKind source, double farthest) {
    SceneOptions options;
    options.latitude = kViewLatitude;
    options.longitude = kViewLongitude;
    options.source = source;
    options.farthest = farthest;
    options.W = 1280;
    options.H = 650;
    options.pictureAngle = 60;
    options.centreElevation = -3;
    options.eyeHeight = 800;
    options.bearing = 20;
    options.turbidity = 1;
    return options;
}

// The terrain files are written once per run of the benchmark program.
const std::string& Terrain250() {
    static render_test::ScratchFolder folder("bench-250");
    static bool written = [] {
        render_test::WriteSemTerrain(folder.Path(), 34.5, 37.3, 136.0, 140.99, Landscape);
        return true;
    }();
    (void)written;
    static const std::string path = folder.Path();
    return path;
}

const std::string& Terrain50() {
    static render_test::ScratchFolder folder("bench-50");
    static bool written = [] {
        render_test::WriteMemTerrain(folder.Path(), 35.6, 36.2, 138.1, 138.9, Landscape);
        return true;
    }();
    (void)written;
    static const std::string path = folder.Path();
    return path;
}

void DrawScene(benchmark::State& state, SourceKind source, double farthest, const std::string& folder,
               bool keepDepth = false) {
    ScreenConsole console;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>();
        render_test::SetUpScene(*engine, BenchScene(source, farthest), folder);
        engine->console = &console;
        if (keepDepth) AllocateDepthPlane(engine->picture, engine->settings.H);
        state.ResumeTiming();
        DrawTerrain(*engine);
        benchmark::DoNotOptimize(engine->picture.green[300][640]);
    }
}

void BM_DrawTerrain250mGrid150km(benchmark::State& state) {
    DrawScene(state, SourceKind::Gsi, 150000, Terrain250());
}
BENCHMARK(BM_DrawTerrain250mGrid150km)->Unit(benchmark::kMillisecond);

// The same drawing keeping the depth plane that peak visibility reads.
void BM_DrawTerrain250mGrid150kmKeepingDepth(benchmark::State& state) {
    DrawScene(state, SourceKind::Gsi, 150000, Terrain250(), true);
}
BENCHMARK(BM_DrawTerrain250mGrid150kmKeepingDepth)->Unit(benchmark::kMillisecond);

void BM_DrawTerrain50mGrid30km(benchmark::State& state) {
    DrawScene(state, SourceKind::Mesh50, 30000, Terrain50());
}
BENCHMARK(BM_DrawTerrain50mGrid30km)->Unit(benchmark::kMillisecond);

// Stage: sampling one grid row of the 250 m scene (all 1600 columns).
void BM_SampleTerrainRow(benchmark::State& state) {
    ScreenConsole console;
    Engine engine;
    render_test::SetUpScene(engine, BenchScene(SourceKind::Gsi, 150000), Terrain250());
    engine.console = &console;
    TerrainSample sample;
    const int columns = GridColumnCount(engine.terrain);
    const HeightRow& row = *engine.terrain.nearRow;
    for (auto _ : state) {
        for (int c = 0; c < columns; ++c) {
            SampleTerrain(engine, engine.terrain.viewRow + 100, c, row[static_cast<std::size_t>(c + 1)], sample);
            benchmark::DoNotOptimize(sample.elevation);
        }
    }
    state.SetItemsProcessed(state.iterations() * columns);
}
BENCHMARK(BM_SampleTerrainRow)->Unit(benchmark::kMicrosecond);

// Stage: filling quads of a given size in dots, as near terrain gives them.
void BM_FillQuad(benchmark::State& state) {
    Engine engine;
    render_test::SetUpScene(engine, BenchScene(SourceKind::NoTerrain, 150000), "");
    engine.view->passFlag = 0;
    engine.terrain.N = 100;
    const double size = static_cast<double>(state.range(0));
    auto corner = [&](double x, double y, float height) {
        TerrainSample sample;
        sample.azimuth = (x - engine.settings.W / 2.0) / engine.settings.Hs;
        sample.elevation = (y - engine.settings.H / 2.0 + engine.settings.Yoff) / engine.settings.Vs;
        sample.height = height;
        sample.distance = 20000;
        return sample;
    };
    TerrainSample FL = corner(600.3, 300.2 + size, 900), FR = corner(600.3 + size, 300.6 + size, 950);
    TerrainSample NL = corner(600.1, 300.4, 800), NR = corner(600.2 + size, 300.1, 870);
    for (auto _ : state) {
        FillQuad(engine, 50, FL, FR, NL, NR);
        benchmark::DoNotOptimize(engine.picture.green[300][600]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FillQuad)->Arg(2)->Arg(8)->Arg(32);

// Stage: the colour of one sample with haze.
void BM_TerrainColour(benchmark::State& state) {
    EngineSettings settings;
    SkyTables sky;
    sky.red.fill(150);
    sky.green.fill(190);
    sky.blue.fill(230);
    TerrainSample sample;
    sample.height = 1234;
    sample.distance = 42000;
    double slope = 3;
    for (auto _ : state) {
        TerrainRgb colour = TerrainColour(settings, sky, false, false, false, sample, slope, 1.0, 300);
        benchmark::DoNotOptimize(colour);
        slope += 0.001;
    }
}
BENCHMARK(BM_TerrainColour);

} // namespace
} // namespace kestal

BENCHMARK_MAIN();
