#pragma once
// The fast path's samples: every node of the near and the far grid row of a pass, sampled once
// from the tables of its row and its column, the nodes of a row shared out among the threads.
// The far row's samples are the previous near row's, so each node is sampled once per pass.

#include <vector>

#include "core/engine_state.h"
#include "render/view_geometry.h"

namespace kestal {

// Threads of the fast path: the render state's count, else the environment variable
// KESTAL_THREADS (a whole number, 1 or more), else every core.
int RenderThreads(const RenderState& render);
// Whether the count is every core by default: the drawing then takes fewer threads while other
// programs keep the cores busy (threads that wait for a busy core slow every row down).
bool RenderThreadsFollowLoad(const RenderState& render);
// The threads of a pass: RenderThreads, but when that count follows the load, no more than the
// cores that the load average of the last minute leaves free (at least 1).
int PassThreads(const RenderState& render);

class RowSamples {
public:
    // Columns first..last (inclusive) may be asked for during the pass; the column tables are made.
    void StartPass(const Engine& engine, int first, int last);
    // The near row becomes the far row.
    void Advance();
    // Chooses the columns of the near row r to sample: every column from first to last that lies
    // within reach of the farthest distance (reach: metres beyond it).
    void ChooseNearColumns(const Engine& engine, int r, int first, int last, double reach);
    // Samples the chosen columns (the near row's heights and, for LANDSAT, its colours are the
    // engine's near rows). Called by every thread of a parallel region, which share the columns.
    void SampleChosenColumns(const Engine& engine);
    // The sample of node (r, c) on the far or the near row, or null when it was not sampled.
    const TerrainSample* Find(int r, int c, bool onFarRow) const {
        const std::vector<Slot>& slots = onFarRow ? far_ : near_;
        const int index = c - first_;
        if (index < 0 || index >= static_cast<int>(slots.size())) return nullptr;
        const Slot& slot = slots[static_cast<std::size_t>(index)];
        return slot.row == r && slot.sampled ? &slot.sample : nullptr;
    }

    // The columns sampled with the near and with the far row (first > last: none). Each of their
    // nodes is found.
    void SampledNear(int& first, int& last) const { first = chosenFirst_; last = chosenLast_; }
    void SampledFar(int& first, int& last) const { first = farFirst_; last = farLast_; }
    // The samples of a column sampled with the near or with the far row.
    const TerrainSample& NearSample(int c) const { return near_[static_cast<std::size_t>(c - first_)].sample; }
    const TerrainSample& FarSample(int c) const { return far_[static_cast<std::size_t>(c - first_)].sample; }
    // The columns that may be asked for during the pass.
    int FirstColumn() const { return first_; }
    int LastColumn() const { return first_ + static_cast<int>(near_.size()) - 1; }

private:
    struct Slot {
        TerrainSample sample;
        int row = 0;
        bool sampled = false;
    };
    int first_ = 0;
    int nearRow_ = 0, chosenFirst_ = 0, chosenLast_ = -1;
    int farFirst_ = 0, farLast_ = -1;
    RowGeometry nearGeometry_;
    std::vector<ColumnGeometry> columns_;
    std::vector<Slot> near_, far_;
};

// The fast path's sample of node (r, c) with its height (and LANDSAT colour) from the far or the
// near row: what SampleNode gives.
void SampleRowNode(const Engine& engine, const RowGeometry& rowGeometry, const ColumnGeometry& columnGeometry,
                   int r, int c, bool onFarRow, TerrainSample& sample);

} // namespace kestal
