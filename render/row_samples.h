#pragma once
// The fast path's rows: the grid rows of a pass that its threads hold at once, by their place in
// the pass (0: the pass's first row), each with the samples of its chosen nodes made from the
// tables of its row and its column. Each node is sampled once per pass.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "render/view_geometry.h"

namespace kestal {

// What the environment variable KESTAL_THREADS asks for: a whole number of threads from 1, at most
// kThreadsPerCore threads per core (threads beyond the cores only slow a drawing down, and a
// thousand of them take seconds to start). threads is 0 when it is not set or not such a number;
// problem then says what was wrong with it, and also when the number was lowered to the most.
constexpr int kThreadsPerCore = 4;
struct ThreadSetting {
    int threads = 0;
    std::string problem;
};
ThreadSetting ThreadsFromEnvironment();
// Threads of the fast path as set: the render state's count, else KESTAL_THREADS as above; 0 when
// neither sets one.
int RenderThreads(const RenderState& render);
// The threads of a pass: RenderThreads, else as many as the machine has cores free at the pass's
// start, at least one. The threads meet once per block of rows, and a meeting waits for a thread
// that has lost its core to another program: with every core taken while others are busy, a pass
// would wait for the system's time slices again and again.
int PassThreads(const RenderState& render);
// The grid rows that the threads of a pass take between two meetings: the render state's count,
// else a few per thread.
int BlockRows(const RenderState& render, int threads);

// Where a fast-path sweep of a row takes up its walk (see PlanSweepStarts): the node it stands on,
// the node whose samples it leads with, and whether the quad after it reaches back over columns
// skipped.
struct SweepStart {
    int node = 0, lead = 0;
    bool wide = false;
};

class HeldRows {
public:
    // One grid row as read, with the columns chosen to be sampled with it.
    struct Row {
        int row = 0; // grid row
        std::unique_ptr<HeightRow> heights = std::make_unique<HeightRow>();
        std::vector<std::uint8_t> colours; // LANDSAT: blue, green, red of each column
        RowGeometry geometry;
        int chosenFirst = 0, chosenLast = -1; // first > last: none
        // Of the chosen columns, those sampled whole (exactFirst > exactLast: none). The others lie
        // far from the viewer and well beside the picture: they keep only their distance and a
        // PictureX beyond every band, before the whole ones or after them, so that the sweep passes
        // over them; a sweep that takes one samples it as a node outside the run.
        int exactFirst = 0, exactLast = -1;
        double xBefore = 0, xAfter = 0;
        // Of the row's two sweeps, in the order they are made, where they take up their walk.
        std::array<SweepStart, 2> starts{};
    };

    // Columns first..last (inclusive) may be asked for during the pass; the column tables are made.
    // readRows rows and the samples of sampledRows rows are held at once.
    void StartPass(const Engine& engine, int first, int last, int readRows, int sampledRows);
    // The row at place index of the pass (the one read there last).
    Row& Read(int index) { return read_[static_cast<std::size_t>(index) % read_.size()]; }
    const Row& Read(int index) const { return read_[static_cast<std::size_t>(index) % read_.size()]; }
    // Chooses the columns of the row at index, just read as grid row r, to sample: every column
    // from first to last that lies within reach of the farthest distance (reach: metres beyond it).
    void ChooseColumns(const Engine& engine, int index, int r, int first, int last, double reach);
    // How many nodes of the row at index (just chosen) that are not sampled whole lie, sampled
    // whole, on the other side of the bands' outer limits than the PictureX they are given: none
    // when the choice is sound.
    int MisplacedSkips(const Engine& engine, int index) const;
    // The PictureX of node c of the row at index (just chosen) as if it lay at sea level: near the
    // node's own, to guess which band will draw it.
    double SeaLevelX(const Engine& engine, int index, int c) const;
    // Makes room for the samples of the row at index.
    void PrepareSamples(int index);
    // Samples the chosen columns from..to of the row at index (any thread; rows and pieces apart),
    // which lie in one group of columns.
    void SampleColumns(const Engine& engine, int index, int from, int to);

    // The columns fall into groups of kGroup from the pass's first column on. Of each group whose
    // columns were all sampled with a row, the row keeps the least and the greatest PictureX and
    // whether every node lies nearer than the farthest distance.
    static constexpr int kGroup = 64;
    struct Group {
        double least = 0, greatest = 0;
        bool whole = false, nearer = false;
    };
    int GroupOf(int c) const { return (c - first_) / kGroup; }
    int GroupEnd(int c) const { return first_ + (GroupOf(c) + 1) * kGroup - 1; }
    const Group& GroupOfRow(int index, int g) const { return Sampled(index).groups[static_cast<std::size_t>(g)]; }

    // The sample of node c of the row at index, or null when it was not sampled with the row.
    const DrawnSample* Find(int index, int c) const {
        const Row& row = Read(index);
        if (c < row.exactFirst || c > row.exactLast) return nullptr;
        return &Samples(index)[static_cast<std::size_t>(c - row.chosenFirst)];
    }
    // The columns sampled with the row at index (first > last: none) and the sample of one of them.
    void Sampled(int index, int& first, int& last) const {
        first = Read(index).chosenFirst;
        last = Read(index).chosenLast;
    }
    const DrawnSample& SampleOf(int index, int c) const {
        return Samples(index)[static_cast<std::size_t>(c - Read(index).chosenFirst)];
    }
    // PictureX of the sampled nodes of the row at index, from the first sampled column on, and
    // whether each lies nearer than the farthest distance.
    const std::vector<double>& PictureXs(int index) const { return Sampled(index).x; }
    const std::vector<std::uint8_t>& Nearer(int index) const { return Sampled(index).nearer; }
    int FirstColumn() const { return first_; }
    // The table of column c: the pass's own, or made anew for a column outside the pass's columns.
    ColumnGeometry Column(const Engine& engine, int c) const {
        const int at = c - first_;
        return at >= 0 && at < static_cast<int>(columns_.size()) ? columns_[static_cast<std::size_t>(at)]
                                                                 : ColumnGeometryOf(engine, c);
    }

private:
    // Narrows the row's whole samples to the columns whose direction lies near the picture.
    void ChooseWholeSamples(const Engine& engine, Row& row, float highest) const;
    struct SampledRow {
        std::vector<DrawnSample> nodes;
        std::vector<double> x;
        std::vector<std::uint8_t> nearer;
        std::vector<Group> groups;
    };
    const SampledRow& Sampled(int index) const { return samples_[static_cast<std::size_t>(index) % samples_.size()]; }
    const std::vector<DrawnSample>& Samples(int index) const { return Sampled(index).nodes; }
    int first_ = 0;
    std::vector<ColumnGeometry> columns_;
    std::vector<Row> read_;
    std::vector<SampledRow> samples_;
};

// The column of a height row that node c reads: a viewpoint at the very edge of a grid sends the
// sweeps one or two columns past it, and those nodes take the height of the edge column.
int ReadColumnOf(const TerrainState& terrain, int c);
// The distance that SampleRowNode gives node c of a grid row with its heights, alone.
double RowNodeDistance(const Engine& engine, const RowGeometry& rowGeometry, const ColumnGeometry& columnGeometry,
                       int c, const HeightRow& heights);
// The fast path's sample of node (r, c) of a grid row with its heights (and, for LANDSAT, its
// colours, else null): what SampleNode gives.
void SampleRowNode(const Engine& engine, const RowGeometry& rowGeometry, const ColumnGeometry& columnGeometry, int r,
                   int c, const HeightRow& heights, const std::vector<std::uint8_t>* colours, TerrainSample& sample);

} // namespace kestal
