#pragma once
// The planning of the sweep's passes: the grid, the rows a pass sweeps, the distances that stay
// fixed through it, and the progress it writes.

#include "core/engine_state.h"

namespace kestal {

enum class Grid { Mesh50, Seconds30, Mesh250 };

Grid GridOf(SourceKind source);

// Distances and counts that stay fixed through one pass.
struct PassConstants {
    double farthest = 0;         // metres
    double skipStep = 0;         // metres: 1.2 grid steps
    double nearEdgeDistance = 0; // metres: line drawing draws the near edge of quads nearer than this
    double nearQuadDistance = 0; // metres: quads this near the viewer's column are skipped or curtained
    int marginColumns = 0;       // north pass: columns swept either side of the viewer south of it
    int columns = 0;             // usable columns of the grid
};

// Grid rows per degree of latitude.
double RowsPerDegree(Grid grid);

// The rows a pass sweeps from its near end (the viewpoint's row and the pass's extra rows) outward:
// those within the farthest distance, but no farther than the data reach or the sea's horizon (the
// data alone when the sea has no horizon), and not past the pole.
// dataRows: rows from the near end to the data's far edge in the pass's direction (0 when none).
double PassRows(const Engine& engine, Grid grid, double dataRows, double poleRows);

// nearest(near - rows) - 3, the row index before a pass's first row, in a range no integer
// arithmetic of the pass can overflow.
int PassStart(int nearEnd, double rows);

PassConstants ConstantsOf(const Engine& engine, bool north);

// The pass's progress on the console (none: nothing is written): the row swept and the pass's last
// row. It touches the console alone, so the drawing's own thread writes it while the others draw.
void WriteProgress(EngineConsole* console, int row, int last);
void WriteFirstProgress(EngineConsole* console, int last);

} // namespace kestal
