// kestal_planner_bench: the planner's two parts, the skyline drawn around a target and the search
// of a year in the precise sky, for Mt Fuji from Lake Yamanaka's shore on the 50 m mesh of the real
// terrain (data/fuji, made by ./build.sh sample, or the converted data beside the project); the
// search also on one thread and on all.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/alignment.h"

namespace kestal {
namespace {

std::string FujiFolder() {
    for (const std::filesystem::path& folder :
         {std::filesystem::path(KESTAL_SOURCE_DIR) / "data" / "fuji",
          std::filesystem::path(KESTAL_SOURCE_DIR) / ".." / "shared" / "realdem" / "gsi50"})
        if (std::filesystem::exists(folder / "533807.MEM")) return folder.string() + "/";
    return {};
}

std::vector<std::string> YamanakaSlots(const std::string& folder) {
    return {"MEM", "/*MEM", "/WGS84", "/B35.2440", "/L138.5200", "/A990", "/P60", "/R" + folder};
}

const PeakPlace kFuji{"富士山<剣ヶ峯>", 35.360833, 138.7275, 3776};

void BM_PlannerSkyline(benchmark::State& state) {
    const std::string folder = FujiFolder();
    if (folder.empty()) {
        state.SkipWithError("no real terrain of Mt Fuji");
        return;
    }
    Engine engine;
    for (auto _ : state) {
        Skyline skyline;
        AlignmentObserver observer;
        std::string name, problem;
        if (!DrawSkyline(engine, YamanakaSlots(folder), kFuji, skyline, observer, name, problem))
            state.SkipWithError(problem.c_str());
        benchmark::DoNotOptimize(skyline.elevation.data());
    }
}
BENCHMARK(BM_PlannerSkyline)->Unit(benchmark::kMillisecond);

// A year of the sun (range(0) 0) or the moon (1) on range(1) threads (0: all).
void BM_PlannerYear(benchmark::State& state) {
    const std::string folder = FujiFolder();
    if (folder.empty()) {
        state.SkipWithError("no real terrain of Mt Fuji");
        return;
    }
    Engine engine;
    Skyline skyline;
    AlignmentObserver observer;
    std::string name, problem;
    if (!DrawSkyline(engine, YamanakaSlots(folder), kFuji, skyline, observer, name, problem)) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const SkyBody body = state.range(0) == 0 ? SkyBody::Sun : SkyBody::Moon;
    const int threads =
        state.range(1) == 0 ? static_cast<int>(std::thread::hardware_concurrency()) : static_cast<int>(state.range(1));
    CivilDate first{2026, 1, 1}, last{2027, 1, 1};
    std::size_t events = 0;
    for (auto _ : state) {
        events = FindAlignments(skyline, observer, body, LocalMidnight(first), LocalMidnight(last), {}, threads).size();
    }
    state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_PlannerYear)->Args({0, 1})->Args({0, 0})->Args({1, 1})->Args({1, 0})->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kestal

BENCHMARK_MAIN();
