// Timing of the renderer: whole drawings of 1280 x 650 pictures, in colour and line drawing, on the
// 250 m and the 50 m grid, by the straightforward path and by the fast path on one thread and on
// every core, side by side; Mt Fuji on the real data beside the project when they are there; a
// data folder with a long path and thousands of entries against a short one; and the stages a
// drawing spends its time in. Each drawing reports its peak resident memory (peak_MiB).

#include <benchmark/benchmark.h>

#include <omp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/depth_plane.h"
#include "platform/block_file.h"
#include "platform/screen_console.h"
#include "render/natural_scene.h"
#include "render/row_samples.h"
#include "render/row_sweep.h"
#include "render/surface_fill.h"
#include "render/terrain_colour.h"
#include "render/view_geometry.h"
#include "sky/sky_setup.h"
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
    return render_test::FolderWrittenOnce("bench-250", [](const std::string& path) {
        render_test::WriteSemTerrain(path, 34.5, 37.3, 136.0, 140.99, Landscape);
    });
}

const std::string& Terrain50() {
    return render_test::FolderWrittenOnce("bench-50", [](const std::string& path) {
        render_test::WriteMemTerrain(path, 35.6, 36.2, 138.1, 138.9, Landscape);
    });
}

// The resident memory's peak is set back to what is resident now, so that the peak read after a
// drawing is the drawing's own (with the program's own pages).
void ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}
double PeakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

// A new engine set up for the scene, its console the one given.
std::unique_ptr<Engine> SceneEngine(const SceneOptions& options, const std::string& folder, EngineConsole& console) {
    auto engine = std::make_unique<Engine>();
    render_test::SetUpScene(*engine, options, folder);
    engine->console = &console;
    return engine;
}

// Draws the scene again and again: path Straightforward, or Fast on threads threads (0: every core).
void DrawScene(benchmark::State& state, const SceneOptions& options, const std::string& folder, RenderPath path,
               int threads, bool keepDepth = false) {
    ScreenConsole console;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = SceneEngine(options, folder, console);
        engine->render.path = path;
        engine->render.threads = threads;
        if (keepDepth) AllocateDepthPlane(engine->picture, engine->settings.H);
        ResetPeakMemory();
        state.ResumeTiming();
        DrawTerrain(*engine);
        state.PauseTiming();
        peak = std::max(peak, PeakMemoryMiB());
        benchmark::DoNotOptimize(engine->picture.green[300][640]);
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = peak;
    // The threads a pass takes.
    RenderState render;
    render.threads = threads;
    state.counters["threads"] = path == RenderPath::Straightforward ? 1 : PassThreads(render);
}

// The whole drawing of a scene in colour, its sky included: the colour scene (its sky one colour a
// row) or the natural scene (its sky and air tabulated, the ground's grid read, each ground dot
// coloured from its place, the edges blended), on threads threads (0: every core).
void DrawWithSky(benchmark::State& state, SceneOptions options, const std::string& folder, bool natural, int threads) {
    ScreenConsole console;
    options.scene = natural ? SceneKind::Natural : SceneKind::Auto;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = SceneEngine(options, folder, console);
        engine->render.threads = threads;
        engine->view->passReferenceDirection = options.bearing;
        state.ResumeTiming();
        SetUpSky(*engine);
        PrepareNaturalGround(*engine);
        DrawTerrain(*engine);
        ShadeNaturalScene(*engine);
        state.PauseTiming();
        benchmark::DoNotOptimize(engine->picture.green[100][300]);
        engine.reset();
        state.ResumeTiming();
    }
}

void RegisterWithSky(const std::string& name, const SceneOptions& options, const std::string& folder) {
    for (const bool natural : {false, true}) {
        for (const int threads : {1, 0}) {
            const std::string way = name + (natural ? "_natural" : "_colour_with_sky") +
                                    (threads == 1 ? "/fast_1_thread" : "/fast_all_cores");
            benchmark::RegisterBenchmark(
                way.c_str(), [=](benchmark::State& state) { DrawWithSky(state, options, folder, natural, threads); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
}

SceneOptions WithMode(SceneOptions options, DrawMode mode) {
    options.mode = mode;
    options.turbidity = mode == DrawMode::LineDrawing ? 0 : 1;
    return options;
}

// Each scene by the three ways of drawing it; with threadSteps also by the fast path on 2, 4 and 8
// threads, to show how the drawing scales with the cores.
void RegisterScene(const std::string& name, const SceneOptions& options, const std::string& folder,
                   bool threadSteps = false) {
    struct Way {
        std::string name;
        RenderPath path;
        int threads;
    };
    std::vector<Way> ways = {{"straightforward", RenderPath::Straightforward, 1},
                             {"fast_1_thread", RenderPath::Fast, 1}};
    if (threadSteps)
        for (int threads : {2, 4, 8})
            ways.push_back({"fast_" + std::to_string(threads) + "_threads", RenderPath::Fast, threads});
    ways.push_back({"fast_all_cores", RenderPath::Fast, 0});
    for (const Way& way : ways) {
        benchmark::RegisterBenchmark(
            (name + "/" + way.name).c_str(),
            [=](benchmark::State& state) { DrawScene(state, options, folder, way.path, way.threads); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

// Mt Fuji from Fuji city (35 deg 10' N, 138 deg 41' E, 20 m above the ground), facing 10 deg, 60 km.
SceneOptions FujiScene(SourceKind source) {
    SceneOptions options;
    options.latitude = 35 + 10 / 60.0;
    options.longitude = 138 + 41 / 60.0;
    options.source = source;
    options.farthest = 60000;
    options.W = 1280;
    options.H = 650;
    options.eyeHeight = 20;
    options.bearing = 10;
    options.turbidity = 1;
    return options;
}

std::string RealData() {
    const std::filesystem::path folder = std::filesystem::path(KESTAL_SOURCE_DIR) / ".." / "shared" / "realdem";
    std::error_code error;
    return std::filesystem::is_directory(folder, error) ? folder.string() : std::string();
}

// Programs that only spin beside the drawing while the object lives, each taking a core: a loaded
// machine. They are programs of their own, not threads of this one, as the free cores are counted.
class BusyPrograms {
public:
    explicit BusyPrograms(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                unsigned turn = 0;
                for (;;) benchmark::DoNotOptimize(++turn);
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    BusyPrograms(const BusyPrograms&) = delete;
    BusyPrograms& operator=(const BusyPrograms&) = delete;
    ~BusyPrograms() {
        for (const pid_t pid : pids_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

private:
    std::vector<pid_t> pids_;
};

// The fast path's ways of sharing its work out, each turned off in turn: the bands balanced by
// their time, each thread's own band first, and the threads as many as the free cores (against
// one for every core).
struct Tuning {
    const char* name;
    bool balanceBands = true, ownBandFirst = true, everyCore = false;
};
constexpr Tuning kTunings[] = {
    {"all_tunings"},
    {"no_band_balance", false, true, false},
    {"no_own_band_first", true, false, false},
    {"every_core_not_the_free_ones", true, true, true},
};

void DrawTuned(benchmark::State& state, const SceneOptions& options, const std::string& folder, Tuning tuning,
               int busy) {
    ScreenConsole console;
    const BusyPrograms programs(busy);
    int threads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = SceneEngine(options, folder, console);
        engine->render.threads = tuning.everyCore ? omp_get_num_procs() : 0;
        engine->render.balanceBands = tuning.balanceBands;
        engine->render.ownBandFirst = tuning.ownBandFirst;
        state.ResumeTiming();
        DrawTerrain(*engine);
        state.PauseTiming();
        threads = PassThreads(engine->render);
        benchmark::DoNotOptimize(engine->picture.green[300][640]);
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["threads"] = threads;
}

// Each tuning turned off on an idle machine and beside 8 busy programs.
void RegisterTunings(const std::string& name, const SceneOptions& options, const std::string& folder) {
    for (const int busy : {0, 8}) {
        for (const Tuning& tuning : kTunings) {
            const std::string way = name + (busy == 0 ? "/idle/" : "/beside_8_busy_programs/") + tuning.name;
            benchmark::RegisterBenchmark(
                way.c_str(), [=](benchmark::State& state) { DrawTuned(state, options, folder, tuning, busy); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
}

// A data folder whose path is longer than the missing-file list keeps, holding 5000 other entries
// beside the 50 m files of a small terrain, against the same files in a folder of a short path.
// The grid of the view has many second-level meshes without a file, and every row asks for them.
struct FolderPair {
    std::string shortFolder, longFolder;
};
const FolderPair& Folders() {
    static const FolderPair pair = [] {
        FolderPair folders;
        folders.shortFolder = "/tmp/kb" + std::to_string(::getpid() % 1000) + "/";
        folders.longFolder = std::filesystem::temp_directory_path().string() +
                             "/kestal-bench-a-data-folder-with-a-long-path-" + std::to_string(::getpid()) + "/gsi50/";
        for (const std::string& folder : {folders.shortFolder, folders.longFolder}) {
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            render_test::WriteMemTerrain(folder, 35.84, 35.96, 138.42, 138.58, Landscape);
        }
        for (int i = 0; i < 5000; ++i) std::ofstream(folders.longFolder + "entry" + std::to_string(i) + ".txt") << i;
        // The folders were last changed an hour ago, as a data folder is.
        for (const std::string& folder : {folders.shortFolder, folders.longFolder})
            std::filesystem::last_write_time(folder, std::filesystem::last_write_time(folder) - std::chrono::hours(1));
        return folders;
    }();
    return pair;
}

void DrawFromFolder(benchmark::State& state, bool longPath) {
    const FolderPair& folders = Folders();
    SceneOptions options;
    options.latitude = 35.9;
    options.longitude = 138.5;
    options.source = SourceKind::Mesh50;
    options.farthest = 8000;
    options.W = 640;
    options.H = 160;
    options.eyeHeight = 200;
    ScreenConsole console;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = SceneEngine(options, longPath ? folders.longFolder : folders.shortFolder, console);
        engine->render.threads = 1;
        state.ResumeTiming();
        DrawTerrain(*engine);
        benchmark::DoNotOptimize(engine->picture.green[100][320]);
    }
}
void BM_DrawFrom50mFolderShortPath(benchmark::State& state) { DrawFromFolder(state, false); }
BENCHMARK(BM_DrawFrom50mFolderShortPath)->Unit(benchmark::kMillisecond);
void BM_DrawFrom50mFolderLongPathManyEntries(benchmark::State& state) { DrawFromFolder(state, true); }
BENCHMARK(BM_DrawFrom50mFolderLongPathManyEntries)->Unit(benchmark::kMillisecond);

// The scenes: fixture terrain always, Mt Fuji when the real data are there.
const bool kScenesRegistered = [] {
    const SceneOptions fixture250 = BenchScene(SourceKind::Gsi, 150000);
    const SceneOptions fixture50 = BenchScene(SourceKind::Mesh50, 30000);
    RegisterScene("Draw/fixture_250m_150km_colour", WithMode(fixture250, DrawMode::Colour), Terrain250());
    // The same drawing keeping the depth plane that peak visibility reads.
    benchmark::RegisterBenchmark("Draw/fixture_250m_150km_colour_keeping_depth/fast_1_thread",
                                 [=](benchmark::State& state) {
                                     DrawScene(state, WithMode(fixture250, DrawMode::Colour), Terrain250(),
                                               RenderPath::Fast, 1, true);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    RegisterScene("Draw/fixture_250m_150km_lines", WithMode(fixture250, DrawMode::LineDrawing), Terrain250());
    RegisterScene("Draw/fixture_50m_30km_colour", WithMode(fixture50, DrawMode::Colour), Terrain50());
    RegisterScene("Draw/fixture_50m_30km_lines", WithMode(fixture50, DrawMode::LineDrawing), Terrain50());
    RegisterWithSky("Draw/fixture_50m_30km", WithMode(fixture50, DrawMode::Colour), Terrain50());
    const std::string real = RealData();
    if (!real.empty()) {
        RegisterScene("Draw/fuji_250m_60km_colour", WithMode(FujiScene(SourceKind::Gsi), DrawMode::Colour),
                      real + "/gsi250/");
        RegisterScene("Draw/fuji_250m_60km_lines", WithMode(FujiScene(SourceKind::Gsi), DrawMode::LineDrawing),
                      real + "/gsi250/");
        RegisterScene("Draw/fuji_50m_60km_colour", WithMode(FujiScene(SourceKind::Mesh50), DrawMode::Colour),
                      real + "/gsi50/", true);
        RegisterTunings("Tuning/fuji_50m_60km_colour", WithMode(FujiScene(SourceKind::Mesh50), DrawMode::Colour),
                        real + "/gsi50/");
        RegisterScene("Draw/fuji_50m_60km_lines", WithMode(FujiScene(SourceKind::Mesh50), DrawMode::LineDrawing),
                      real + "/gsi50/");
        RegisterWithSky("Draw/fuji_50m_60km", WithMode(FujiScene(SourceKind::Mesh50), DrawMode::Colour),
                        real + "/gsi50/");
        RegisterWithSky("Draw/fuji_250m_60km", WithMode(FujiScene(SourceKind::Gsi), DrawMode::Colour),
                        real + "/gsi250/");
    }
    return true;
}();

// A 64 x 32 picture over one first-level mesh of 250 m data, from low ground near its southern
// edge, at a farthest distance of 150 to 100000 km: the rows beyond the data are read only
// as far as the sea's horizon, so the time stays with the data, not with the distance.
const std::string& SmallTerrain() {
    return render_test::FolderWrittenOnce("bench-small", [](const std::string& path) {
        render_test::WriteSemTerrain(path, 35.4, 35.9, 139.1, 139.9, Landscape);
    });
}

void BM_DrawSmallPictureOverSmallData(benchmark::State& state) {
    ScreenConsole console;
    // The grid is that of the distance, up to the 15 meshes the set-up allows from 1162 km on.
    const double farthest = static_cast<double>(state.range(0)) * 1000;
    SceneOptions options = BenchScene(SourceKind::Gsi, std::min(farthest, 1162000.0));
    options.latitude = 35.3;
    options.longitude = 139.5;
    options.eyeHeight = 10;
    options.W = 64;
    options.H = 32;
    options.bearing = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = SceneEngine(options, SmallTerrain(), console);
        engine->view->farthestDistance = farthest;
        state.ResumeTiming();
        DrawTerrain(*engine);
        benchmark::DoNotOptimize(engine->picture.green[16][32]);
    }
}
BENCHMARK(BM_DrawSmallPictureOverSmallData)
    ->Arg(150)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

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
    BandCanvas canvas = WholePictureCanvas(engine);
    for (auto _ : state) {
        FillQuad(engine, canvas, 50, FL, FR, NL, NR);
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
        TerrainRgb colour = TerrainColour(settings, sky, GroundKind{}, sample, slope, 1.0, 300);
        benchmark::DoNotOptimize(colour);
        slope += 0.001;
    }
}
BENCHMARK(BM_TerrainColour);

// Stage: the sky of a 1280 x 650 picture facing east at the horizon, 60 degrees wide: every row
// painted and the sky tables and the sun's light worked out, in colour with haze and at dawn.
void BM_SetUpSky(benchmark::State& state) {
    const auto mode = static_cast<DrawMode>(state.range(0));
    Engine engine;
    engine.view = std::make_unique<ViewSpec>();
    ViewSpec& view = *engine.view;
    view.height = 300;
    view.centreElevation = 0;
    view.viewDirection = 90;
    view.passReferenceDirection = 0;
    EngineSettings& settings = engine.settings;
    settings.W = 1280;
    settings.H = 650;
    settings.Hs = settings.W * (180 / std::numbers::pi) / 60;
    settings.Vs = settings.Hs;
    settings.turbidity = 1;
    settings.drawMode = mode;
    settings.sourceKind = SourceKind::Gsi;
    for (int y = 0; y < settings.H; ++y) {
        engine.picture.blue[static_cast<std::size_t>(y)].assign(kPlaneRowBytes, 0);
        engine.picture.green[static_cast<std::size_t>(y)].assign(kPlaneRowBytes, 0);
        engine.picture.red[static_cast<std::size_t>(y)].assign(kPlaneRowBytes, 0);
    }
    for (auto _ : state) {
        SetUpSky(engine);
        benchmark::DoNotOptimize(engine.picture.blue[600][640]);
    }
}
BENCHMARK(BM_SetUpSky)
    ->Arg(static_cast<int>(DrawMode::Colour))
    ->Arg(static_cast<int>(DrawMode::Dawn))
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kestal

BENCHMARK_MAIN();
