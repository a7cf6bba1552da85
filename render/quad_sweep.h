#pragma once
// The sweep of one grid row: its quads taken from the picture's sides toward the viewer's column,
// far corners on the far row, near corners on the near row, each quad filled (or its edges drawn)
// over what the farther rows left.

#include <array>
#include <cstdint>

#include "core/band_canvas.h"
#include "core/engine_state.h"
#include "platform/engine_console.h"
#include "render/pass_plan.h"
#include "render/row_samples.h"

namespace kestal {

bool UsesColourRows(const Engine& engine);

struct Corners {
    DrawnSample *FL, *FR, *NL, *NR;
};

// What one sweep of a row works with: the drawing it reads, the canvas it writes. The
// straightforward path samples every corner as the sweep comes to it, into the corner record it
// replaces (the pass's own four, render.samples), lets the console serve its waiting input at
// every corner and draws the whole width, on the drawing's own thread. The fast path takes the
// row's samples made beforehand, samples the few others into records of its own, and draws only
// its band of the picture: one such sweep runs on each thread.
struct SweepContext {
    SweepContext(const Engine& engineGiven, const BandCanvas& canvasGiven, const PassConstants& passGiven,
                 const HeldRows* rowsGiven = nullptr)
        : engine(engineGiven), canvas(canvasGiven), pass(passGiven), rows(rowsGiven) {}
    const Engine& engine;
    BandCanvas canvas; // what the sweep writes: its band (the whole width on the straightforward path)
    const PassConstants& pass;
    const HeldRows* rows = nullptr;   // fast path
    EngineConsole* console = nullptr; // straightforward path: served at every corner sampled
    int nearIndex = 0;                // fast path: the near row's place in the pass (the far row's is one less)
    QuadRows heights;                 // fast path: the far and the near row of the quads drawn
    std::array<DrawnSample, 5> spare{};
    // Fast path: a spare record that holds only the distance of its node (row place index, grid
    // row r, column c) until a quad with it is drawn.
    struct Pending {
        bool waiting = false;
        int index = 0, r = 0, c = 0;
    };
    std::array<Pending, 5> pending{};
    // Fast path: the nodes first..last sampled with both rows, and of each from first on its
    // PictureX on the near and the far row and whether it lies nearer than the farthest distance;
    // the band's limits as the sweep's passing over tests them.
    int first = 0, last = -1;
    const double* xNear = nullptr;
    const double* xFar = nullptr;
    const std::uint8_t* nearer = nullptr;
    double bandLeft = 0, bandRight = 0;
};

// The left and the right sweep of north-pass row r (far row r + 1).
void SweepNorthRow(SweepContext& context, Grid grid, int r, Corners& q);

// The east and the west sweep of south-pass row r (far row r - 1).
void SweepSouthRow(SweepContext& context, int r, Corners& q);

// Plans where the fast path's sweeps of the row at index (just chosen, with the row before it as
// far row) take up their walk. From its first node, a sweep leads with nodes outside
// the row's run and skips on from them, all beyond the farthest distance: it draws nothing until it
// comes to the run, and every band would walk the same way there. That walk is made here once.
void PlanSweepStarts(const Engine& engine, const PassConstants& pass, bool north, Grid grid, HeldRows& rows, int index);

} // namespace kestal
