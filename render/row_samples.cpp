#include "render/row_samples.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/cache_lines.h"
#include "platform/system_figures.h"
#include "render/terrain_colour.h"

namespace kestal {

ThreadSetting ThreadsFromEnvironment() {
    ThreadSetting setting;
    const char* text = std::getenv("KESTAL_THREADS");
    if (text == nullptr || *text == '\0') return setting;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || errno == ERANGE) {
        setting.problem = std::string("KESTAL_THREADS must be a whole number of threads from 1, not \"") + text +
                          "\"; the free cores draw";
        return setting;
    }
    const int cores = std::max(1, omp_get_num_procs());
    const long most = static_cast<long>(kThreadsPerCore) * cores;
    setting.threads = static_cast<int>(std::min(value, most));
    if (value > most)
        setting.problem = "KESTAL_THREADS=" + std::string(text) + " is more than " + std::to_string(kThreadsPerCore) +
                          " threads for each of the " + std::to_string(cores) + " cores; " + std::to_string(most) +
                          " threads draw";
    return setting;
}

int RenderThreads(const RenderState& render) {
    if (render.threads > 0) return render.threads;
    return ThreadsFromEnvironment().threads;
}

int PassThreads(const RenderState& render) {
    if (const int set = RenderThreads(render); set > 0) return set;
    const int cores = std::max(1, omp_get_num_procs());
    // Threads of other programs that want a core now (this program's own, among them threads of
    // an earlier pass still spinning before they sleep, take part in this pass).
    const int others = std::max(RunnableThreads() - std::max(RunnableThreadsOfThisProgram(), 1), 0);
    return std::clamp(cores - others, 1, cores);
}

int BlockRows(const RenderState& render, int threads) {
    if (render.blockRows > 0) return render.blockRows;
    return threads <= 1 ? 1 : 8;
}

int ReadColumnOf(const TerrainState& terrain, int c) {
    return std::clamp(c, 0, std::max(GridColumnCount(terrain) - 1, 0));
}

double RowNodeDistance(const Engine& engine, const RowGeometry& rowGeometry, const ColumnGeometry& columnGeometry,
                       int c, const HeightRow& heights) {
    return DistanceFromTables(*engine.view, rowGeometry, columnGeometry,
                              heights[static_cast<std::size_t>(ReadColumnOf(engine.terrain, c) + 1)]);
}

void SampleRowNode(const Engine& engine, const RowGeometry& rowGeometry, const ColumnGeometry& columnGeometry, int r,
                   int c, const HeightRow& heights, const std::vector<std::uint8_t>* colours, TerrainSample& sample) {
    const int readColumn = ReadColumnOf(engine.terrain, c);
    SampleFromTables(engine, rowGeometry, columnGeometry, r, c, heights[static_cast<std::size_t>(readColumn + 1)],
                     sample);
    if (colours != nullptr) {
        auto base = static_cast<std::size_t>(3 * readColumn);
        if (base + 2 < colours->size()) sample.colour = {(*colours)[base + 2], (*colours)[base + 1], (*colours)[base]};
    }
}

void HeldRows::StartPass(const Engine& engine, int first, int last, int readRows, int sampledRows) {
    first_ = first;
    const auto count = static_cast<std::size_t>(std::max(last - first + 1, 0));
    columns_.resize(count);
    for (std::size_t i = 0; i < count; ++i) columns_[i] = ColumnGeometryOf(engine, first + static_cast<int>(i));
    if (read_.size() != static_cast<std::size_t>(readRows)) read_.resize(static_cast<std::size_t>(readRows));
    samples_.resize(static_cast<std::size_t>(sampledRows));
    // Room for every column, so that the samples of a row never move as the runs of the rows
    // widen toward the viewer: only the part that a row uses is ever touched.
    for (SampledRow& sampled : samples_) {
        sampled.nodes.reserve(count);
        sampled.x.reserve(count);
        sampled.nearer.reserve(count);
        sampled.groups.assign(count / kGroup + 1, Group{});
    }
}

void HeldRows::ChooseColumns(const Engine& engine, int index, int r, int first, int last, double reach) {
    Row& row = Read(index);
    row.row = r;
    row.geometry = RowGeometryOf(engine, r);
    const RowGeometry& rowGeometry = row.geometry;
    // A row with no node within reach has no run: neither chosen nor whole samples, whatever the
    // row held in this slot before.
    row.chosenFirst = row.exactFirst = 0;
    row.chosenLast = row.exactLast = -1;
    row.xBefore = row.xAfter = 0;
    const int count = static_cast<int>(columns_.size());
    first = std::max(first, first_);
    last = std::min(last, first_ + count - 1);
    if (first > last) return;

    // A node of height h lies within |h| of its place at height 0, and the distance of the places
    // at height 0 along a row of the grid grows steadily away from the viewpoint's meridian. So the
    // nodes that can lie within reach form one run of columns around the viewpoint's column, whose
    // ends are found by halving; nodes outside it are sampled when the sweep asks for them.
    const TerrainState& terrain = engine.terrain;
    const int columns = GridColumnCount(terrain);
    // The highest |height| of the row, taken over eight columns at a time (the same maximum).
    std::array<float, 8> highestOf{};
    const float* heights = row.heights->data() + 1;
    int at = 0;
    for (; at + 8 <= columns; at += 8)
        for (int k = 0; k < 8; ++k)
            highestOf[static_cast<std::size_t>(k)] =
                std::max(highestOf[static_cast<std::size_t>(k)], std::abs(heights[at + k]));
    float highest = 0;
    for (; at < columns; ++at) highest = std::max(highest, std::abs(heights[at]));
    for (const float value : highestOf) highest = std::max(highest, value);
    const double limit = engine.view->farthestDistance + reach + highest + 1;
    auto within = [&](int c) {
        return DistanceAtSeaLevel(*engine.view, rowGeometry, columns_[static_cast<std::size_t>(c - first_)]) < limit;
    };
    const int middle = std::clamp(terrain.viewCol, first, last);
    int inside = -1;
    for (int c = std::max(first, middle - 1); c <= std::min(last, middle + 1); ++c)
        if (within(c)) inside = c;
    if (inside < 0) return;
    int low = first, high = inside; // the first column within reach lies in low..high
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (within(mid)) high = mid;
        else low = mid + 1;
    }
    const int runFirst = low;
    low = inside;
    high = last; // the last column within reach lies in low..high
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (within(mid)) low = mid;
        else high = mid - 1;
    }
    row.chosenFirst = runFirst;
    row.chosenLast = low;
    row.exactFirst = row.chosenFirst;
    row.exactLast = row.chosenLast;
    ChooseWholeSamples(engine, row, highest);
}

void HeldRows::ChooseWholeSamples(const Engine& engine, Row& row, float highest) const {
    // Only rows on the pass's far side of the viewer, and some way off, whose directions change
    // steadily along the row.
    const TerrainState& terrain = engine.terrain;
    const ViewSpec& view = *engine.view;
    const EngineSettings& settings = engine.settings;
    constexpr int kNearRows = 20;
    const bool farSide =
        view.passFlag == 0 ? row.row >= terrain.viewRow + kNearRows : row.row <= terrain.viewRow - kNearRows;
    if (!farSide || row.chosenLast - row.chosenFirst < 64 || !(settings.Hs > 0)) return;
    auto xAt = [&](int c) {
        TerrainSample sample;
        SampleFromTables(engine, row.geometry, columns_[static_cast<std::size_t>(c - first_)], row.row, c, 0.0, sample);
        return PictureX(settings, sample);
    };
    // PictureX changes steadily along the row: the check at nine places either way.
    constexpr int kChecks = 8;
    std::array<double, kChecks + 1> xs{};
    for (int k = 0; k <= kChecks; ++k)
        xs[static_cast<std::size_t>(k)] = xAt(
            row.chosenFirst + static_cast<int>(static_cast<long long>(row.chosenLast - row.chosenFirst) * k / kChecks));
    bool rising = true, falling = true;
    for (std::size_t k = 1; k < xs.size(); ++k) {
        rising = rising && xs[k] > xs[k - 1];
        falling = falling && xs[k] < xs[k - 1];
    }
    if (!rising && !falling) return;
    // A node's height turns its direction by less than |height| / 6,300 km from that of its place
    // at sea level; the guard is several times that, and a few dots, beyond the bands' own margin
    // of 3 dots.
    const double guard = (4 * (static_cast<double>(highest) + 100) / 6.3e6 + 2e-3) * settings.Hs + 4;
    const double low = settings.Xoff - 3 - guard, high = settings.Xoff + settings.W - 1 + 3 + guard;
    // The first column from which on (rising) or the last up to which (falling) PictureX is at
    // least low, and likewise at most high: found by halving.
    auto firstWhere = [&](auto holds) {
        int a = row.chosenFirst, b = row.chosenLast + 1;
        while (a < b) {
            const int mid = a + (b - a) / 2;
            if (holds(xAt(mid))) b = mid;
            else a = mid + 1;
        }
        return a;
    };
    constexpr double kBeside = 1e30;
    if (rising) {
        row.exactFirst = firstWhere([&](double x) { return x >= low; });
        row.exactLast = firstWhere([&](double x) { return x > high; }) - 1;
        row.xBefore = -kBeside;
        row.xAfter = kBeside;
    } else {
        row.exactFirst = firstWhere([&](double x) { return x <= high; });
        row.exactLast = firstWhere([&](double x) { return x < low; }) - 1;
        row.xBefore = kBeside;
        row.xAfter = -kBeside;
    }
}

int HeldRows::MisplacedSkips(const Engine& engine, int index) const {
    const Row& row = Read(index);
    const EngineSettings& settings = engine.settings;
    // The limits every band's passing over tests: 3 dots beyond the picture's first and last column.
    const double left = settings.Xoff - 3, right = settings.Xoff + settings.W - 1 + 3;
    int misplaced = 0;
    for (int c = row.chosenFirst; c <= row.chosenLast; ++c) {
        if (c >= row.exactFirst && c <= row.exactLast) continue;
        TerrainSample sample;
        SampleRowNode(engine, row.geometry, Column(engine, c), row.row, c, *row.heights, nullptr, sample);
        const double x = PictureX(settings, sample);
        const double given = c < row.exactFirst ? row.xBefore : row.xAfter;
        if (given < 0 ? !(x < left) : !(x > right)) ++misplaced;
    }
    return misplaced;
}

double HeldRows::SeaLevelX(const Engine& engine, int index, int c) const {
    const Row& row = Read(index);
    TerrainSample sample;
    SampleFromTables(engine, row.geometry, Column(engine, c), row.row, c, 0.0, sample);
    return PictureX(engine.settings, sample);
}

void HeldRows::PrepareSamples(int index) {
    const Row& row = Read(index);
    SampledRow& sampled = samples_[static_cast<std::size_t>(index) % samples_.size()];
    const auto count = static_cast<std::size_t>(std::max(row.chosenLast - row.chosenFirst + 1, 0));
    sampled.nodes.resize(count);
    sampled.x.resize(count);
    sampled.nearer.resize(count);
}

void HeldRows::SampleColumns(const Engine& engine, int index, int from, int to) {
    const Row& row = Read(index);
    SampledRow& sampled = samples_[static_cast<std::size_t>(index) % samples_.size()];
    const std::vector<std::uint8_t>* colours = engine.settings.sceneKind == SceneKind::Landsat ? &row.colours : nullptr;
    const double farthest = engine.view->farthestDistance;
    // The neighbouring pieces of the row are sampled by other threads at the same time, and the
    // ends of a piece share cache lines with them: each record is made here and then written at
    // once, and PictureX and the nearness of the piece's nodes are written together at the end,
    // so that those lines do not pass back and forth between the threads for every node.
    std::array<double, kGroup> xs{};
    std::array<std::uint8_t, kGroup> nearer{};
    const int count = std::min(to - from + 1, kGroup);
    // The records' lines were last read by the threads that swept this slot's row before; they
    // are asked for all at once, so that taking them from those cores overlaps the sampling.
    const auto begin = static_cast<std::size_t>(from - row.chosenFirst);
    PrefetchForWriting(sampled.nodes.data() + begin, static_cast<std::size_t>(count) * sizeof(DrawnSample));
    for (int k = 0; k < count; ++k) {
        const int c = from + k;
        const auto at = static_cast<std::size_t>(c - row.chosenFirst);
        const auto local = static_cast<std::size_t>(k);
        if (c < row.exactFirst || c > row.exactLast) {
            const double distance =
                RowNodeDistance(engine, row.geometry, columns_[static_cast<std::size_t>(c - first_)], c, *row.heights);
            xs[local] = c < row.exactFirst ? row.xBefore : row.xAfter;
            nearer[local] = distance < farthest ? 1 : 0;
            continue;
        }
        TerrainSample sample;
        SampleRowNode(engine, row.geometry, columns_[static_cast<std::size_t>(c - first_)], row.row, c, *row.heights,
                      colours, sample);
        xs[local] = PictureX(engine.settings, sample);
        nearer[local] = sample.distance < farthest ? 1 : 0;
        sampled.nodes[at] = sample; // the part the sweeps read
    }
    std::copy(xs.begin(), xs.begin() + count, sampled.x.begin() + static_cast<std::ptrdiff_t>(begin));
    std::copy(nearer.begin(), nearer.begin() + count, sampled.nearer.begin() + static_cast<std::ptrdiff_t>(begin));
    // The group's record is made anew by the piece that samples it.
    Group group;
    if (count == kGroup && GroupOf(from) == GroupOf(to)) {
        group.least = group.greatest = xs[0];
        group.nearer = true;
        for (std::size_t k = 0; k < kGroup; ++k) {
            group.least = std::min(group.least, xs[k]);
            group.greatest = std::max(group.greatest, xs[k]);
            group.nearer = group.nearer && nearer[k] != 0;
        }
        group.whole = true;
    }
    sampled.groups[static_cast<std::size_t>(GroupOf(from))] = group;
}

} // namespace kestal
