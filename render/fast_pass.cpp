#include "render/fast_pass.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/band_canvas.h"
#include "render/quad_sweep.h"
#include "render/row_samples.h"
#include "terrain/row_assembly.h"

namespace kestal {
namespace {

// How long a thread waiting for the others spins before it sleeps.
constexpr int kSpinMicroseconds = 200;

// A spinning thread's pause, which leaves the core's other work its share.
void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Waits until value is no longer old. The threads mostly come to a meeting within microseconds of
// each other, so a waiting thread first spins for a short while; then it sleeps, so that a thread
// that has lost its core to another program holds the others up without taking their cores.
// Meanwhile it does what work(), which returns whether it did any, finds for it.
template <typename T, typename Work> void AwaitChange(const std::atomic<T>& value, T old, Work work) {
    auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicroseconds);
    for (int turn = 1; value.load(std::memory_order_acquire) == old; ++turn) {
        if (work()) {
            until = std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicroseconds);
            continue;
        }
        if (turn % 32 == 0 && std::chrono::steady_clock::now() > until) {
            value.wait(old, std::memory_order_acquire);
            return;
        }
        Pause();
    }
}

// How many blocks ahead of the one swept the rows are read: a block is read in one step and
// sampled in the two after it, so that the threads free while the bands are swept sample the
// block after next, and little of the next block is left for them to sample at a step's end.
constexpr int kReadAhead = 3;

// The fast path of one pass. The threads meet once per block of grid rows: between two meetings
// the rows of a block kReadAhead blocks on are read, the nodes of the next blocks are sampled
// (shared out in pieces), and the bands of the picture, taken one at a time, each sweep the rows
// of this block from far to near, writing only their own columns. One thread looks up the files
// of the rows to read, and whatever changes what the drawing knows of its files happens there;
// the records of the 50 m files kept open are then read by any thread, each file's in turn (see
// BlockReading). A thread that has come to the meeting before the last band is swept reads such
// records and samples pieces of the block after next, once it is read.
// The console is served by this thread only, after its own band, and a stop is looked for at the
// meetings: it is seen within a block.
class FastPass {
public:
    // The pass's rows: count grid rows from firstRow, toward the viewer.
    FastPass(Engine& engine, const PassConstants& pass, bool north, Grid grid, int firstRow, int count,
             int progressLast, NearGround& ground)
        : engine_(engine), pass_(pass), north_(north), grid_(grid), firstRow_(firstRow), count_(std::max(count, 1)),
          progressLast_(progressLast), ground_(ground), threads_(PassThreads(engine.render)),
          block_(std::max(BlockRows(engine.render, threads_), 1)) {
        const TerrainState& terrain = engine.terrain;
        const int W = std::max(engine.settings.W, 1);
        // A line drawing's edges erase the ground below them; what each column is known to hold
        // from the bottom spares them erasing it again and again.
        if (engine.settings.drawMode == DrawMode::LineDrawing) backgroundRows_.assign(static_cast<std::size_t>(W), 0);
        const int first = std::min(-2, terrain.viewCol - 2);
        const int last = std::max(pass.columns + 1, terrain.viewCol + 2);
        // Held at once: the rows of the block being read, of the two blocks being sampled, of this
        // block, swept, and the far row of this block's first row.
        rows_.StartPass(engine, first, last, (kReadAhead + 1) * block_ + 1, (kReadAhead + 1) * block_ + 1);
        // Bands for all threads but about one in eight, taken as the threads come free: each band
        // walks every row of the block, so more bands cost more than they gain, and the threads
        // without a band read the rows and sample the nodes. Any division into bands gives the
        // same picture, so the bands start of equal width and are then made as wide as the time
        // their columns took in the block before allows (see BalanceBands).
        const int bands = std::clamp(threads_ - (threads_ + 4) / 8, 1, W);
        for (int k = 0; k < bands; ++k) {
            const BandCanvas canvas = PictureCanvas(engine, k * W / bands, (k + 1) * W / bands - 1,
                                                    backgroundRows_.empty() ? nullptr : backgroundRows_.data());
            contexts_.push_back(std::make_unique<SweepContext>(engine, canvas, pass, &rows_));
        }
        sweptIn_ = std::vector<std::atomic<int>>(static_cast<std::size_t>(bands));
        bandLasts_ = std::vector<std::atomic<int>>(static_cast<std::size_t>(bands));
        for (int k = 0; k < bands; ++k)
            bandLasts_[static_cast<std::size_t>(k)].store(contexts_[static_cast<std::size_t>(k)]->canvas.Last(),
                                                          std::memory_order_relaxed);
        for (std::atomic<int>& step : sweptIn_) step.store(-1, std::memory_order_relaxed);
        bandTimes_.assign(static_cast<std::size_t>(bands), 0.0);
        columnCosts_.assign(static_cast<std::size_t>(W), 1.0);
        startColours_[0] = terrain.nearColours;
        startColours_[1] = terrain.farColours;
    }

    // Draws the rows of the pass (the first only sampled, each other swept with the one before as
    // its far row); false when a stop was asked for.
    bool Run() {
        blocks_ = (count_ + block_ - 1) / block_;
        ReadBlock(0);
        step_ = -kReadAhead;
        const bool more = NextStep();
        omp_set_dynamic(0);
        if (more) {
#pragma omp parallel num_threads(threads_)
            {
                const int me = omp_get_thread_num();
                const bool console = me == 0;
                const int team = omp_get_num_threads();
                const bool ownBandFirst = engine_.render.ownBandFirst;
                while (true) {
                    const int step = step_;
                    // Each thread first sweeps a band of its own, whose columns of the picture it
                    // swept the block before; a band whose thread comes late is taken by another.
                    // The first thread without a band reads first: taken after a band, the
                    // reading would end the step late.
                    if (ownBandFirst && me < bands_) Do(me);
                    if (me == bands_) Do(bands_);
                    if (console) ServeConsole(step);
                    for (int task = next_.fetch_add(1); task < tasks_; task = next_.fetch_add(1)) Do(task);
                    // The next block must be read and sampled whole before the step ends; the block
                    // after it may still be read in the next step.
                    while (!TakenWhole(step + 1)) {
                        if (!(ReadPart(step + 1) || SamplePiece(step + 1, me) || ReadPart(step + 2))) Pause();
                    }
                    Meet(team, step, me);
                    if (done_) break;
                }
            }
        }
        Finish();
        return !stopped_;
    }

    // The threads of the pass.
    int Threads() const { return threads_; }

private:
    struct Piece {
        int index, from, to;
    };
    // The pieces of a block to sample, made ready by the thread that read the block, in one list
    // for each band: those whose nodes the band is likely to draw, from the direction of their middle
    // node at sea level. A thread takes the pieces of its own band's list first, so that the
    // samples it makes are those it sweeps in the next step, from its own cache; then the others'.
    struct PieceList {
        std::vector<std::vector<Piece>> lists;
        std::unique_ptr<std::atomic<int>[]> taken; // of each list
        std::atomic<bool> ready{false};
    };
    PieceList& PiecesOf(int b) { return pieceLists_[static_cast<std::size_t>(b % (kReadAhead + 1))]; }

    // The reading of a block by the threads. The thread that looks up the rows' files lists the
    // records of the kept 50 m files, in groups of one file each (its records in the order of the
    // rows); the threads take the groups one by one, and once every record is read, the rows one
    // by one to complete (CompleteRow); the thread that completes the last lists the block's
    // pieces.
    struct BlockReading {
        std::vector<ListedRecord> records;
        std::vector<std::vector<std::size_t>> groups;
        std::vector<const KeptDataFile*> files; // of each group
        std::vector<std::uint8_t> raise;        // of each row: its heights are raised to the sea level
        int groupCount = 0, rowCount = 0;
        std::atomic<bool> ready{false}, rowsReady{false};
        std::atomic<int> groupsTaken{0}, groupsLeft{0}, rowsTaken{0}, rowsLeft{0};
    };
    BlockReading& ReadingOf(int b) { return readings_[static_cast<std::size_t>(b % (kReadAhead + 1))]; }

    // Lists the pieces of block b, just read, and lets the threads take them. A block's reading may
    // go on while the bands' bounds are set anew between two steps: a piece is listed by the bands'
    // last columns as they are seen, old or new (any list gives the same picture).
    void ListPieces(int b) {
        PieceList& list = PiecesOf(b);
        const std::size_t bands = contexts_.size();
        if (list.lists.size() != bands) {
            list.lists.resize(bands);
            list.taken = std::make_unique<std::atomic<int>[]>(bands);
        }
        for (std::vector<Piece>& pieces : list.lists) pieces.clear();
        const double offset = engine_.settings.Xoff;
        for (int k = b * block_; k < BlockEnd(b); ++k) {
            rows_.PrepareSamples(k);
            int from = 0, to = -1;
            rows_.Sampled(k, from, to);
            for (int c = from; c <= to; c = rows_.GroupEnd(c) + 1) {
                const int end = std::min(rows_.GroupEnd(c), to);
                std::size_t band = 0;
                if (bands > 1) {
                    const double x = rows_.SeaLevelX(engine_, k, c + (end - c) / 2) - offset;
                    while (band + 1 < bands && x > bandLasts_[band].load(std::memory_order_relaxed)) ++band;
                }
                list.lists[band].push_back({k, c, end});
            }
        }
        for (std::size_t q = 0; q < bands; ++q) list.taken[q].store(0, std::memory_order_relaxed);
        list.ready.store(true, std::memory_order_release);
    }
    // Samples one piece of block b when one is left, of thread me's own band's list first; false
    // when none is (or b is not yet read).
    bool SamplePiece(int b, int me) {
        if (b < 0 || b >= blocks_) return false;
        PieceList& list = PiecesOf(b);
        if (!list.ready.load(std::memory_order_acquire)) return false;
        const auto lists = list.lists.size();
        for (std::size_t turn = 0; turn < lists; ++turn) {
            const std::size_t q = (static_cast<std::size_t>(me) + turn) % lists;
            const std::vector<Piece>& pieces = list.lists[q];
            std::atomic<int>& taken = list.taken[q];
            if (taken.load(std::memory_order_relaxed) >= static_cast<int>(pieces.size())) continue;
            const int i = taken.fetch_add(1, std::memory_order_acq_rel);
            if (i >= static_cast<int>(pieces.size())) continue;
            const Piece& piece = pieces[static_cast<std::size_t>(i)];
            rows_.SampleColumns(engine_, piece.index, piece.from, piece.to);
            return true;
        }
        return false;
    }

    // Whether every piece of block b is taken (or b is none of the pass's): its reading is whole,
    // and its pieces are sampled once the threads that took them come to the meeting.
    bool TakenWhole(int b) {
        if (b < 0 || b >= blocks_) return true;
        PieceList& list = PiecesOf(b);
        if (!list.ready.load(std::memory_order_acquire)) return false;
        for (std::size_t q = 0; q < list.lists.size(); ++q)
            if (list.taken[q].load(std::memory_order_relaxed) < static_cast<int>(list.lists[q].size())) return false;
        return true;
    }

    // The console, served by the drawing's own thread while the others sweep: the progress of the
    // rows of the step's block, and the keys pressed meanwhile, read and let go.
    void ServeConsole(int step) {
        EngineConsole* const console = engine_.console.Get();
        if (step < 0 || console == nullptr) return;
        for (int k = std::max(step * block_, 1); k < BlockEnd(step); ++k)
            WriteProgress(console, RowAt(k), progressLast_);
        while (console->KeyPressed()) console->ReadKey();
    }

    // Makes ready the next step, when no stop was asked for: the block to sweep and the block after
    // next to read. False when the pass is over.
    bool NextStep() {
        const int t = ++step_;
        if (t >= blocks_) return false;
        if (t >= 0 && engine_.stopRequested != 0) {
            stopped_ = true;
            return false;
        }
        // The pieces and the records of the block before this one are long done with: their
        // places are the block's to read in this step.
        PiecesOf(t + kReadAhead).ready.store(false, std::memory_order_relaxed);
        ReadingOf(t + kReadAhead).ready.store(false, std::memory_order_relaxed);
        ReadingOf(t + kReadAhead).rowsReady.store(false, std::memory_order_relaxed);
        readBlock_ = t + kReadAhead < blocks_ ? t + kReadAhead : -1;
        if (t >= 1 && engine_.render.balanceBands) BalanceBands();
        bands_ = t >= 0 ? static_cast<int>(contexts_.size()) : 0;
        tasks_ = 1 + bands_;
        next_.store(0, std::memory_order_relaxed);
        return true;
    }

    // The bands to sweep come first, the longest tasks, then the reading of the block to read;
    // after them its records and the pieces of the next blocks to sample, small, keep the threads
    // busy until the last band is swept. A band already taken in this step is passed over.
    void Do(int task) {
        if (task == bands_) {
            if (readIn_.exchange(step_, std::memory_order_acq_rel) == step_) return;
            if (readBlock_ >= 0) ReadBlock(readBlock_);
            return;
        }
        if (sweptIn_[static_cast<std::size_t>(task)].exchange(step_, std::memory_order_acq_rel) == step_) return;
        SweepContext& context = *contexts_[static_cast<std::size_t>(task)];
        const auto start = std::chrono::steady_clock::now();
        for (int k = std::max(step_ * block_, 1); k < BlockEnd(step_); ++k) {
            context.nearIndex = k;
            context.heights = {rows_.Read(k - 1).heights.get(), rows_.Read(k).heights.get()};
            Corners q{&context.spare[0], &context.spare[1], &context.spare[2], &context.spare[3]};
            SweepRow(context, RowAt(k), q);
        }
        bandTimes_[static_cast<std::size_t>(task)] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Between two blocks, while no band is swept: a step lasts as long as its slowest band, and
    // the mountains in front cost far more per column than the sky beside them. The time that each
    // band took is spread evenly over its columns, half and half with what they were thought to
    // cost before (a band slowed down once by another program moves the bounds only part of the
    // way), and the bounds are set anew so that each band's columns cost the same.
    void BalanceBands() {
        const int bands = static_cast<int>(contexts_.size());
        const int W = static_cast<int>(columnCosts_.size());
        if (bands <= 1) return;
        double total = 0;
        for (int b = 0; b < bands; ++b) {
            const BandCanvas& band = contexts_[static_cast<std::size_t>(b)]->canvas;
            const double perColumn = bandTimes_[static_cast<std::size_t>(b)] / (band.Last() - band.First() + 1);
            for (int x = band.First(); x <= band.Last(); ++x) {
                double& cost = columnCosts_[static_cast<std::size_t>(x)];
                cost = 0.5 * cost + 0.5 * perColumn;
                total += cost;
            }
        }
        if (!(total > 0)) return;
        // Band b ends where the cost summed from the left reaches (b + 1) / bands of the whole,
        // leaving every band at least one column.
        double sum = 0;
        int x = 0;
        for (int b = 0; b < bands; ++b) {
            BandCanvas& band = contexts_[static_cast<std::size_t>(b)]->canvas;
            const int first = x;
            const double goal = total * (b + 1) / bands;
            const int lastAllowed = W - (bands - b);
            sum += columnCosts_[static_cast<std::size_t>(x)];
            while (x < lastAllowed && sum + 0.5 * columnCosts_[static_cast<std::size_t>(x + 1)] < goal)
                sum += columnCosts_[static_cast<std::size_t>(++x)];
            band.SetColumns(first, b == bands - 1 ? W - 1 : x);
            bandLasts_[static_cast<std::size_t>(b)].store(band.Last(), std::memory_order_relaxed);
            ++x;
        }
    }

    // The meeting at the end of a step, which each thread comes to once the next block's pieces
    // were all taken. The last to come makes the next step ready and ends the meeting: a thread
    // that waits for the others would often be busy with a piece of work when they have all come.
    // A thread waiting there (see AwaitChange) reads parts of the blocks being read and samples
    // their pieces, the block after next's first, which the next step needs only at its end.
    void Meet(int team, int step, int me) {
        const unsigned meeting = meeting_.load(std::memory_order_acquire);
        if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == team) {
            arrived_.store(0, std::memory_order_relaxed);
            done_ = !NextStep();
            EndMeeting();
            return;
        }
        AwaitChange(meeting_, meeting, [&] { return WorkAhead(step, me); });
    }
    bool WorkAhead(int step, int me) {
        return ReadPart(step + 2) || SamplePiece(step + 2, me) || ReadPart(step + kReadAhead) ||
               SamplePiece(step + kReadAhead, me);
    }
    void EndMeeting() {
        meeting_.fetch_add(1, std::memory_order_acq_rel);
        meeting_.notify_all();
    }

    int RowAt(int k) const { return north_ ? firstRow_ - k : firstRow_ + k; }
    void SweepRow(SweepContext& context, int r, Corners& q) const {
        if (north_) SweepNorthRow(context, grid_, r, q);
        else SweepSouthRow(context, r, q);
    }
    int BlockEnd(int b) const { return std::min((b + 1) * block_, count_); }

    // Looks up the files of block b's rows and reads them but for the records of the kept 50 m
    // files, which it lists for the threads (see BlockReading), then reads parts of the block while
    // any are left. Block 0 is read so before the threads start, the others by a step's task.
    void ReadBlock(int b) {
        // The block before may still be read: the look-ups wait for its records, which are read
        // from the files that the look-ups keep open or let go.
        while (!RecordsRead(b - 1))
            if (!ReadPart(b - 1)) Pause();
        LookUpBlock(b);
        while (ReadPart(b)) {
        }
    }
    void LookUpBlock(int b) {
        BlockReading& reading = ReadingOf(b);
        reading.records.clear();
        reading.rowCount = BlockEnd(b) - b * block_;
        reading.raise.assign(static_cast<std::size_t>(reading.rowCount), 0);
        for (int k = b * block_; k < BlockEnd(b); ++k)
            reading.raise[static_cast<std::size_t>(k - b * block_)] = LookUpRow(k, reading.records) ? 1 : 0;
        reading.files.clear();
        for (std::vector<std::size_t>& group : reading.groups) group.clear();
        for (std::size_t i = 0; i < reading.records.size(); ++i) {
            const KeptDataFile* file = reading.records[i].file.get();
            const auto g = static_cast<std::size_t>(std::find(reading.files.begin(), reading.files.end(), file) -
                                                    reading.files.begin());
            if (g == reading.files.size()) reading.files.push_back(file);
            if (g == reading.groups.size()) reading.groups.emplace_back();
            reading.groups[g].push_back(i);
        }
        reading.groupCount = static_cast<int>(reading.files.size());
        reading.groupsTaken.store(0, std::memory_order_relaxed);
        reading.groupsLeft.store(reading.groupCount, std::memory_order_relaxed);
        reading.rowsTaken.store(0, std::memory_order_relaxed);
        reading.rowsLeft.store(reading.rowCount, std::memory_order_relaxed);
        reading.rowsReady.store(reading.groupCount == 0, std::memory_order_relaxed);
        reading.ready.store(true, std::memory_order_release);
    }
    // Whether every record of block b's kept files is read (or b is none of the pass's).
    bool RecordsRead(int b) {
        if (b < 0 || b >= blocks_) return true;
        const BlockReading& reading = ReadingOf(b);
        return reading.ready.load(std::memory_order_acquire) && reading.groupsLeft.load(std::memory_order_acquire) == 0;
    }
    // Reads one part of block b when one is left: the records of one file, or once they are all
    // read, one row to complete; false when none is (or the block's files are not yet looked up,
    // or its records not yet read). The thread that completes the last row lists the block's pieces
    // and ends the block's reading.
    bool ReadPart(int b) {
        if (b < 0 || b >= blocks_) return false;
        BlockReading& reading = ReadingOf(b);
        if (!reading.ready.load(std::memory_order_acquire)) return false;
        if (reading.groupsTaken.load(std::memory_order_relaxed) < reading.groupCount) {
            const int g = reading.groupsTaken.fetch_add(1, std::memory_order_acq_rel);
            if (g < reading.groupCount) {
                for (const std::size_t i : reading.groups[static_cast<std::size_t>(g)])
                    ReadListedRecord(reading.records[i]);
                if (reading.groupsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1)
                    reading.rowsReady.store(true, std::memory_order_release);
                return true;
            }
        }
        if (!reading.rowsReady.load(std::memory_order_acquire)) return false;
        if (reading.rowsTaken.load(std::memory_order_relaxed) >= reading.rowCount) return false;
        const int i = reading.rowsTaken.fetch_add(1, std::memory_order_acq_rel);
        if (i >= reading.rowCount) return false;
        CompleteRow(b * block_ + i, reading.raise[static_cast<std::size_t>(i)] != 0);
        if (reading.rowsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            ListPieces(b);
        }
        return true;
    }

    // Reads the row at place k but for the records it lists in listed; true when its heights are
    // still to be raised to the sea level.
    bool LookUpRow(int k, std::vector<ListedRecord>& listed) {
        const bool colours = UsesColourRows(engine_);
        HeldRows::Row& row = rows_.Read(k);
        const int r = RowAt(k);
        lastRead_ = k;
        // A colour row keeps the colours of the columns of meshes outside the data's codes as they
        // were: each row starts from the row two before it, whose buffer it takes over. The colours
        // are read with the look-ups, on one thread, row after row.
        if (colours) row.colours = k >= 2 ? rows_.Read(k - 2).colours : startColours_[static_cast<std::size_t>(k)];
        return AssembleRowListing(engine_, r, *row.heights, colours ? &row.colours : nullptr, listed);
    }

    // The row at place k, whose records are read, is raised to the sea level when raise is set,
    // keeps its part of the near ground and has its columns to sample chosen. Rows apart may be
    // completed on different threads at once.
    void CompleteRow(int k, bool raise) {
        const TerrainState& terrain = engine_.terrain;
        const bool colours = UsesColourRows(engine_);
        HeldRows::Row& row = rows_.Read(k);
        const int r = RowAt(k);
        if (raise) RaiseRowToSeaLevel(engine_, *row.heights);
        KeepRow(ground_, *row.heights, row.colours, r, colours);
        int firstColumn = -2, lastColumn = pass_.columns + 1;
        if (north_ && r < terrain.viewRow && grid_ != Grid::Seconds30) {
            firstColumn = terrain.viewCol - pass_.marginColumns - 1;
            lastColumn = terrain.viewCol + pass_.marginColumns + 1;
        }
        // A quad beyond the farthest distance is still sampled when the sweep lands on it after a
        // skip; nodes a few skip steps beyond are worth sampling with the rest.
        rows_.ChooseColumns(engine_, k, r, firstColumn, lastColumn, 3 * pass_.skipStep);
        PlanSweepStarts(engine_, pass_, north_, grid_, rows_, k);
        if (engine_.render.checkSkips)
            misplacedSkips_.fetch_add(rows_.MisplacedSkips(engine_, k), std::memory_order_relaxed);
    }

    // The terrain's near and far rows become the last two rows read, as after the straightforward pass.
    void Finish() {
        TerrainState& terrain = engine_.terrain;
        engine_.render.misplacedSkips += misplacedSkips_.load(std::memory_order_relaxed);
        const int last = std::min(lastRead_, count_ - 1);
        const bool colours = UsesColourRows(engine_);
        if (last >= 0) {
            *terrain.nearRow = *rows_.Read(last).heights;
            if (colours) terrain.nearColours = rows_.Read(last).colours;
        }
        if (last >= 1) {
            *terrain.farRow = *rows_.Read(last - 1).heights;
            if (colours) terrain.farColours = rows_.Read(last - 1).colours;
        }
    }

    Engine& engine_;
    const PassConstants& pass_;
    bool north_;
    Grid grid_;
    int firstRow_, count_, progressLast_;
    NearGround& ground_;
    int threads_, block_;
    int lastRead_ = -1;
    HeldRows rows_;
    std::vector<int> backgroundRows_;
    std::vector<std::unique_ptr<SweepContext>> contexts_;
    // The seconds that each band took in the block before, and what each dot column is thought
    // to cost.
    std::vector<double> bandTimes_, columnCosts_;
    // The last step in which each band was taken, and each band's last column as the pieces are
    // listed by it.
    std::vector<std::atomic<int>> sweptIn_, bandLasts_;
    std::array<PieceList, kReadAhead + 1> pieceLists_;
    std::array<BlockReading, kReadAhead + 1> readings_;
    std::array<std::vector<std::uint8_t>, 2> startColours_;
    // The steps: step_ sweeps its block of rows, samples the next two and reads the one after.
    int blocks_ = 0, step_ = 0, readBlock_ = -1, bands_ = 0, tasks_ = 0;
    bool done_ = false, stopped_ = false;
    std::atomic<int> next_{0};
    std::atomic<int> readIn_{-kReadAhead - 1}; // the last step in which the reading was taken
    std::atomic<int> misplacedSkips_{0};
    std::atomic<int> arrived_{0};
    std::atomic<unsigned> meeting_{0};
};

} // namespace

bool DrawFastPass(Engine& engine, const PassConstants& pass, bool north, Grid grid, int firstRow, int count,
                  int progressLast, NearGround& ground, int& threads) {
    FastPass fast(engine, pass, north, grid, firstRow, count, progressLast, ground);
    threads = fast.Threads();
    return fast.Run();
}

} // namespace kestal
