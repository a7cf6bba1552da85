#include "render/pass_plan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/numbers.h"
#include "render/view_geometry.h"

namespace kestal {
namespace {

// Grid rows within the distance (metres) along a meridian.
double RowsWithin(const ViewSpec& view, Grid grid, double distance) {
    double rowsPerArcMinute = grid == Grid::Mesh50 ? 40 : grid == Grid::Seconds30 ? 2 : 8;
    return distance / view.semiMajorAxis * (180 / std::numbers::pi) * 60 * rowsPerArcMinute;
}

// How far the sea-level surface can be seen, metres: beyond its horizon a point at the sea level lies
// lower in the picture than the nearer sea, which is drawn over it. Twice the horizon distance and
// 20 km more leave room for the ellipsoid and the rounding of the picture. No horizon (HUGE_VAL) when
// the eye is not above the sea or the refraction bends the rays as much as the Earth's curvature.
double SeaHorizonBound(const Engine& engine) {
    const ViewSpec& view = *engine.view;
    const double eyeAboveSea = static_cast<double>(view.height) - engine.settings.seaLevel;
    const double k = view.refractionCoefficient;
    if (!(eyeAboveSea > 0) || !(k < 1)) return HUGE_VAL;
    return 2 * std::sqrt(2 * view.semiMajorAxis * eyeAboveSea / (1 - k)) + 20000;
}

} // namespace

Grid GridOf(SourceKind source) {
    if (source == SourceKind::Mesh50) return Grid::Mesh50;
    if (source == SourceKind::Usgs) return Grid::Seconds30;
    return Grid::Mesh250;
}

// Grid rows per degree of latitude.
double RowsPerDegree(Grid grid) { return grid == Grid::Mesh50 ? 2400 : grid == Grid::Seconds30 ? 120 : 480; }

// The rows a pass sweeps from its near end (the viewpoint's row and the pass's extra rows) outward:
// those within the farthest distance, but no farther than the data reach or the sea's horizon, and
// not past the pole. A pass over rows beyond the data and the horizon would draw sea that the nearer
// sea covers, so the drawing time stays with the data, not with the farthest distance.
// dataRows: rows from the near end to the data's far edge in the pass's direction (0 when none).
double PassRows(const Engine& engine, Grid grid, double dataRows, double poleRows) {
    const ViewSpec& view = *engine.view;
    double rows = RowsWithin(view, grid, view.farthestDistance);
    if (engine.terrain.sweepEveryRow) return rows;
    // Without a horizon (an eye at or below the sea, refraction of 1 or more) the sea beyond the
    // data is not swept either: it is all sea, and sweeping it row by row to a farthest distance of
    // thousands of kilometres took tens of seconds.
    const double horizon = SeaHorizonBound(engine);
    const double needed =
        std::isfinite(horizon) ? std::max(dataRows + 1, RowsWithin(view, grid, horizon)) : dataRows + 1;
    return std::min({rows, needed, poleRows + 10});
}

// nearest(near - rows) - 3, the row index before a pass's first row, in a range no integer
// arithmetic of the pass can overflow.
int PassStart(int nearEnd, double rows) {
    const double start = Nearest(nearEnd - rows) - 3;
    if (std::isnan(start)) return nearEnd;
    return static_cast<int>(std::clamp(start, -1e8, nearEnd + 1.0));
}

PassConstants ConstantsOf(const Engine& engine, bool north) {
    const ViewSpec& view = *engine.view;
    double spacing = view.gridSpacing;
    PassConstants pass;
    pass.farthest = view.farthestDistance;
    pass.skipStep = 1.2 * spacing;
    pass.nearEdgeDistance = (north ? 3 : 2.5) * spacing;
    pass.nearQuadDistance = (north ? 53 : 13) * spacing;
    pass.marginColumns = MarginColumns(view);
    pass.columns = GridColumnCount(engine.terrain);
    return pass;
}

void WriteProgress(EngineConsole* console, int row, int last) {
    if (console == nullptr) return;
    console->GoTo(1, 13);
    console->WriteInt(row, 5);
    console->Write(" ->");
    console->WriteInt(last, 5);
    console->GoTo(1, 13);
}

void WriteFirstProgress(EngineConsole* console, int last) {
    if (console == nullptr) return;
    console->GoTo(1, 13);
    console->Write("      ->");
    console->WriteInt(last, 5);
    console->GoTo(1, 13);
}

} // namespace kestal
