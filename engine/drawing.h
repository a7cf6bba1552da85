#pragma once
// One drawing's lifetime in one object: the run sequence makes a Drawing before the set-up, and
// the buffers the drawing allocates in the engine are freed when the Drawing goes, however the
// run ends (a stop, a missing file, a refused size, a viewpoint out of range, or the picture written).

#include "core/engine_state.h"

namespace kestal {

class Drawing {
public:
    explicit Drawing(Engine& engine) : engine_(engine) {}
    // Frees the view, the height and colour rows, the corner samples, the picture and depth planes,
    // the natural scene's buffers and the Kashmir index, and closes the data files: what persists
    // between drawings (Engine's settings kept from run to run, the missing files) and the outputs
    // of the drawing (the outcome, the passes, the sight, the peaks' results, what was found) stay.
    ~Drawing();
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    Engine& engine() const { return engine_; }

    // The view record of the drawing, as constructed.
    void AllocateView();
    // The near and far height rows and the four corner samples of the straightforward path.
    void AllocateRows();
    // Picture rows 0..H-1 of the three colour planes, cleared to 0, and no rows above; with depth
    // the depth plane of the same rows, else none.
    void AllocatePicture(int H, bool depth);

private:
    Engine& engine_;
};

} // namespace kestal
