#include "render/row_sweep.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>
#include <chrono>

#include "core/numbers.h"
#include "render/line_drawing.h"
#include "render/row_samples.h"
#include "render/surface_fill.h"
#include "render/view_geometry.h"
#include "terrain/data_extent.h"
#include "terrain/gsi_mesh.h"
#include "terrain/row_assembly.h"

namespace kestal {
namespace {

enum class Sweep { NorthLeft, NorthRight, SouthEast, SouthWest };

enum class Grid { Mesh50, Seconds30, Mesh250 };

Grid GridOf(SourceKind source) {
    if (source == SourceKind::Mesh50) return Grid::Mesh50;
    if (source == SourceKind::Usgs) return Grid::Seconds30;
    return Grid::Mesh250;
}

// Distances and counts that stay fixed through one pass.
struct PassConstants {
    double farthest = 0;         // metres
    double skipStep = 0;         // metres: 1.2 grid steps
    double nearEdgeDistance = 0; // metres: line drawing draws the near edge of quads nearer than this
    double nearQuadDistance = 0; // metres: quads this near the viewer's column are skipped or curtained
    int marginColumns = 0;       // north pass: columns swept either side of the viewer south of it
    int columns = 0;             // usable columns of the grid
};

// Grid rows within the distance (metres) along a meridian.
double RowsWithin(const ViewSpec& view, Grid grid, double distance) {
    double rowsPerArcMinute = grid == Grid::Mesh50 ? 40 : grid == Grid::Seconds30 ? 2 : 8;
    return distance / view.semiMajorAxis * (180 / std::numbers::pi) * 60 * rowsPerArcMinute;
}

// Grid rows per degree of latitude.
double RowsPerDegree(Grid grid) { return grid == Grid::Mesh50 ? 2400 : grid == Grid::Seconds30 ? 120 : 480; }

// How far the sea-level surface can be seen, metres: beyond its horizon a point at the sea level lies
// lower in the picture than the nearer sea, which is drawn over it. Twice the horizon distance and
// 20 km more leave room for the ellipsoid and the rounding of the picture. No bound when the eye is
// not above the sea or the refraction bends the rays as much as the Earth's curvature.
double SeaHorizonBound(const Engine& engine) {
    const ViewSpec& view = *engine.view;
    const double eyeAboveSea = static_cast<double>(view.height) - engine.settings.seaLevel;
    const double k = view.refractionCoefficient;
    if (!(eyeAboveSea > 0) || !(k < 1)) return HUGE_VAL;
    return 2 * std::sqrt(2 * view.semiMajorAxis * eyeAboveSea / (1 - k)) + 20000;
}

// The rows a pass sweeps from its near end (the viewpoint's row and the pass's extra rows) outward:
// those within the farthest distance, but no farther than the data reach or the sea's horizon, and
// not past the pole. A pass over rows beyond the data and the horizon would draw sea that the nearer
// sea covers, so the drawing time stays with the data, not with the farthest distance.
// dataRows: rows from the near end to the data's far edge in the pass's direction (0 when none).
double PassRows(const Engine& engine, Grid grid, double dataRows, double poleRows) {
    const ViewSpec& view = *engine.view;
    double rows = RowsWithin(view, grid, view.farthestDistance);
    if (engine.terrain.sweepEveryRow) return rows;
    const double needed = std::max(dataRows + 1, RowsWithin(view, grid, SeaHorizonBound(engine)));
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

void WriteProgress(Engine& engine, int row, int last) {
    if (engine.console == nullptr) return;
    engine.console->GoTo(1, 13);
    engine.console->WriteInt(row, 5);
    engine.console->Write(" ->");
    engine.console->WriteInt(last, 5);
    engine.console->GoTo(1, 13);
}

void WriteFirstProgress(Engine& engine, int last) {
    if (engine.console == nullptr) return;
    engine.console->GoTo(1, 13);
    engine.console->Write("      ->");
    engine.console->WriteInt(last, 5);
    engine.console->GoTo(1, 13);
}

bool UsesColourRows(const Engine& engine) {
    return engine.settings.sceneKind == SceneKind::Landsat;
}

// Swaps the near and far rows and fills the near ones with grid row r.
void AdvanceRows(Engine& engine, int r) {
    TerrainState& terrain = engine.terrain;
    std::swap(terrain.nearRow, terrain.farRow);
    std::swap(terrain.nearColours, terrain.farColours);
    AssembleRow(engine, r, *terrain.nearRow, UsesColourRows(engine) ? &terrain.nearColours : nullptr);
}

// Samples grid node (r, c) with its height from the far or the near row; for LANDSAT also its colour.
void MakeSample(Engine& engine, const PassConstants& pass, int r, int c, bool onFarRow, TerrainSample& sample) {
    const TerrainState& terrain = engine.terrain;
    const HeightRow& heights = onFarRow ? *terrain.farRow : *terrain.nearRow;
    // A viewpoint at the very edge of a grid sends the sweeps one or two columns past it; those
    // nodes take the height of the edge column rather than reading outside the row.
    int readColumn = std::clamp(c, 0, std::max(pass.columns - 1, 0));
    SampleTerrain(engine, r, c, heights[static_cast<std::size_t>(readColumn + 1)], sample);
    if (UsesColourRows(engine)) {
        const std::vector<std::uint8_t>& colours = onFarRow ? terrain.farColours : terrain.nearColours;
        auto base = static_cast<std::size_t>(3 * readColumn);
        if (base + 2 < colours.size()) sample.colour = {colours[base + 2], colours[base + 1], colours[base]};
    }
}

struct Corners {
    TerrainSample *FL, *FR, *NL, *NR;
};

// What one sweep of a row works with. The straightforward path samples every corner as the sweep
// comes to it, into the corner record it replaces, and draws the whole width. The fast path takes
// the row's samples made beforehand, samples the few others into records of its own, and draws
// only its band of the picture: one such sweep runs on each thread.
struct SweepContext {
    SweepContext(Engine& engineGiven, const PassConstants& passGiven, const HeldRows* rowsGiven = nullptr)
        : engine(engineGiven), pass(passGiven), rows(rowsGiven) {}
    Engine& engine;
    const PassConstants& pass;
    const HeldRows* rows = nullptr;   // fast path
    int nearIndex = 0;                // fast path: the near row's place in the pass (the far row's is one less)
    const ColumnBand* band = nullptr; // fast path: the columns this sweep draws
    ColumnBand ownBand;               // fast path: the band of this sweep, which band points to
    std::array<TerrainSample, 5> spare{};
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

constexpr int kNone = std::numeric_limits<int>::min() / 2;

// Which quads of the row the band's sweep can pass over: a quad whose four nodes were sampled with
// the row, whose near nodes lie within the farthest distance (so that the sweep takes it and does
// not jump), and that lies wholly beside the band as Dispatch tests it. The sweep takes such a quad
// to no effect, so passing over a run of them and taking up the sweep's corners after it leaves
// the picture as it was.
void PrepareRun(SweepContext& context) {
    const HeldRows& rows = *context.rows;
    const EngineSettings& settings = context.engine.settings;
    context.bandLeft = settings.Xoff + context.band->first - 3;
    context.bandRight = settings.Xoff + context.band->last + 3;
    int nearFirst = 0, nearLast = -1, farFirst = 0, farLast = -1;
    rows.Sampled(context.nearIndex, nearFirst, nearLast);
    rows.Sampled(context.nearIndex - 1, farFirst, farLast);
    context.first = std::max(nearFirst, farFirst);
    context.last = std::min(nearLast, farLast); // nodes of both rows
    if (context.first > context.last) return;
    context.xNear = rows.PictureXs(context.nearIndex).data() + (context.first - nearFirst);
    context.xFar = rows.PictureXs(context.nearIndex - 1).data() + (context.first - farFirst);
    context.nearer = rows.Nearer(context.nearIndex).data() + (context.first - nearFirst);
}

// Of node j (first <= j <= last): 1 when it lies left of the band, 2 right of it, 0 neither.
int SideOf(const SweepContext& context, int j) {
    const auto at = static_cast<std::size_t>(j - context.first);
    if (context.nearer[at] == 0) return 0;
    const double xNear = context.xNear[at], xFar = context.xFar[at];
    if (xNear < context.bandLeft && xFar < context.bandLeft) return 1;
    if (xNear > context.bandRight && xFar > context.bandRight) return 2;
    return 0;
}
bool Passable(const SweepContext& context, int j) {
    const int side = SideOf(context, j);
    return side != 0 && side == SideOf(context, j + 1);
}
// Whether the quads between the nodes of group g of the row (all but the last, which reaches into
// the next group) can all be passed over: every node of the group lies on one side of the band.
bool GroupPassable(const SweepContext& context, int g) {
    const HeldRows::Group& near = context.rows->GroupOfRow(context.nearIndex, g);
    const HeldRows::Group& far = context.rows->GroupOfRow(context.nearIndex - 1, g);
    if (!near.whole || !far.whole || !near.nearer) return false;
    return std::max(near.greatest, far.greatest) < context.bandLeft ||
           std::min(near.least, far.least) > context.bandRight;
}

// The first quad from j on (upward) or the last one up to j (downward) that the sweep must take
// (kNone: none): j itself when it is outside the row's quads or the sweep is not the fast path's.
int NextQuadUp(const SweepContext& context, int j) {
    if (context.rows == nullptr || j < context.first || j >= context.last) return j;
    const int base = context.rows->FirstColumn();
    constexpr int kGroup = HeldRows::kGroup;
    for (int quad = j; quad < context.last;) {
        if ((quad - base) % kGroup == 0 && GroupPassable(context, (quad - base) / kGroup)) {
            quad += kGroup - 1;
            continue;
        }
        if (!Passable(context, quad)) return quad;
        ++quad;
    }
    return std::numeric_limits<int>::max() / 2;
}
int NextQuadDown(const SweepContext& context, int j) {
    if (context.rows == nullptr || j < context.first || j >= context.last) return j;
    const int base = context.rows->FirstColumn();
    constexpr int kGroup = HeldRows::kGroup;
    for (int quad = j; quad >= context.first;) {
        if ((quad - base) % kGroup == kGroup - 2 && GroupPassable(context, (quad - base) / kGroup)) {
            quad -= kGroup - 1;
            continue;
        }
        if (!Passable(context, quad)) return quad;
        --quad;
    }
    return kNone;
}

// The corner sample of node (r, c), replacing the corner record replaced of q.
TerrainSample* Sample(SweepContext& context, int r, int c, bool onFarRow, TerrainSample* replaced, const Corners& q) {
    if (context.rows == nullptr) {
        MakeSample(context.engine, context.pass, r, c, onFarRow, *replaced);
        return replaced;
    }
    const int index = onFarRow ? context.nearIndex - 1 : context.nearIndex;
    if (const TerrainSample* made = context.rows->Find(index, c)) return const_cast<TerrainSample*>(made);
    for (TerrainSample& record : context.spare) {
        TerrainSample* candidate = &record;
        if (candidate != replaced && (candidate == q.FL || candidate == q.FR || candidate == q.NL || candidate == q.NR))
            continue;
        // A node outside the run: the sweep mostly only lands on it on its way and needs its
        // distance; the rest of its sample is made when a quad with it is drawn (Complete).
        const HeldRows::Row& row = context.rows->Read(index);
        candidate->distance =
            RowNodeDistance(context.engine, row.geometry, context.rows->Column(context.engine, c), c, *row.heights);
        context.pending[static_cast<std::size_t>(candidate - context.spare.data())] = {true, index, r, c};
        return candidate;
    }
    return replaced; // not reached: at most three of the five records are other corners
}

// Makes whole the corners of q that hold only their distance, before the quad is drawn.
void Complete(SweepContext& context, const Corners& q) {
    if (context.rows == nullptr) return;
    for (TerrainSample* corner : {q.FL, q.FR, q.NL, q.NR}) {
        if (corner < context.spare.data() || corner >= context.spare.data() + context.spare.size()) continue;
        SweepContext::Pending& pending = context.pending[static_cast<std::size_t>(corner - context.spare.data())];
        if (!pending.waiting) continue;
        const HeldRows::Row& row = context.rows->Read(pending.index);
        SampleRowNode(context.engine, row.geometry, context.rows->Column(context.engine, pending.c), pending.r,
                      pending.c, *row.heights,
                      UsesColourRows(context.engine) ? &row.colours : nullptr, *corner);
        pending.waiting = false;
    }
}

// Columns a sweep may jump over when its inner near corner lies beyond the farthest distance.
// The count is limited to the widest grid: a sweep never goes beyond its last quad, and an eye
// thousands of kilometres up would otherwise give counts no integer holds.
int SkipColumns(const PassConstants& pass, const TerrainSample& innerNear) {
    if (!(innerNear.distance > pass.farthest + pass.skipStep)) return 0;
    const double columns = Trunc((innerNear.distance - pass.farthest) / pass.skipStep);
    return columns >= kMaxGridColumns ? kMaxGridColumns : static_cast<int>(columns);
}

bool InNearGround(const TerrainState& terrain, int rowLow, int rowHigh, int columnLow, int columnHigh);

void Dispatch(Engine& engine, Sweep sweep, const PassConstants& pass, int c, int r, const TerrainSample& FL,
              const TerrainSample& FR, const TerrainSample& NL, const TerrainSample& NR, const ColumnBand* band) {
    const TerrainState& terrain = engine.terrain;
    const int viewCol = terrain.viewCol, viewRow = terrain.viewRow;
    const bool north = sweep == Sweep::NorthLeft || sweep == Sweep::NorthRight;
    const bool nearQuad = FL.distance < pass.nearQuadDistance;

    if (nearQuad && (north ? r <= viewRow : r >= viewRow)) {
        bool touchesViewColumn = false;
        switch (sweep) {
        case Sweep::NorthLeft: touchesViewColumn = c >= viewCol; break;
        case Sweep::NorthRight: touchesViewColumn = c <= viewCol + 1; break;
        case Sweep::SouthEast: touchesViewColumn = c <= viewCol; break;
        case Sweep::SouthWest: touchesViewColumn = c >= viewCol - 1; break;
        }
        if (touchesViewColumn) return;
    }

    // A band's sweep passes over a quad that lies wholly beside the band: every dot that its fill,
    // its curtains or its edges write lies within a column of its corners' columns.
    if (band != nullptr) {
        const EngineSettings& settings = engine.settings;
        const double xFL = PictureX(settings, FL), xFR = PictureX(settings, FR);
        const double xNL = PictureX(settings, NL), xNR = PictureX(settings, NR);
        if (std::max({xFL, xFR, xNL, xNR}) < settings.Xoff + band->first - 3) return;
        if (std::min({xFL, xFR, xNL, xNR}) > settings.Xoff + band->last + 3) return;
    }

    if (engine.settings.drawMode == DrawMode::LineDrawing) {
        const bool cut = CutAtTheSeam(engine, c);
        if (sweep == Sweep::NorthLeft || sweep == Sweep::SouthEast) {
            DrawLine(engine, NL, FL, cut, band);
            DrawLine(engine, FL, FR, cut, band);
        } else {
            DrawLine(engine, NR, FR, cut, band);
            DrawLine(engine, FR, FL, cut, band);
        }
        bool nearEdge = NL.distance < pass.nearEdgeDistance || NR.distance < pass.nearEdgeDistance;
        double viewLatitude = engine.view->latitude;
        bool beyondViewpoint = north ? NL.latitude > viewLatitude : NL.latitude < viewLatitude;
        if (nearEdge && beyondViewpoint) DrawLine(engine, NL, NR, cut, band);
        return;
    }

    // The ground round the viewer is drawn at the end of the pass (DrawNearGround).
    const int rowLow = north ? r : r - 1, columnLow = north ? c - 1 : c;
    if (InNearGround(terrain, rowLow, rowLow + 1, columnLow, columnLow + 1)) return;

    if (nearQuad && std::abs(c - viewCol) + std::abs(r - viewRow) <= 4) {
        bool rightEdge = sweep == Sweep::NorthLeft || sweep == Sweep::SouthWest;
        if (rightEdge) DrawCurtain(engine, c, FR, NR, band);
        else DrawCurtain(engine, c, FL, NL, band);
        FillQuad(engine, c, FL, FR, NL, NR, band);
        DrawCurtain(engine, c, NL, NR, band);
    } else {
        FillQuad(engine, c, FL, FR, NL, NR, band);
    }
}

// The ground within a few grid steps of the viewer is drawn as a surface of its own rather than as
// the sweep's quads: seen from close by, one quad spans much of the picture and its corners lie in
// very different directions (the viewpoint's own node can be behind the eye), so the quads round
// the viewpoint's node are cut into small pieces whose heights are interpolated bilinearly between
// the nodes. The pieces are finest at the eye and grow with the distance from it. Each pass draws
// the half of this ground on its side of the eye's parallel, after all its farther quads: a straight
// line from the eye leaves the square only once, so nothing outside it can hide the ground inside.
constexpr int kNearSteps = 5;            // grid steps either side of the viewpoint's node
constexpr double kFinestPiece = 0.5;     // metres: the pieces next to the eye
constexpr double kPieceGrowth = 0.15;    // each piece this much longer than its distance from the eye
constexpr double kCoarsestPiece = 0.25;  // grid steps: the longest pieces

struct NearGround {
    int firstRow = 0, firstColumn = 0, size = 2 * kNearSteps + 1; // the square of nodes held
    int lastColumn = 0;                          // the last column of the grid
    std::vector<double> heights;                 // size x size, rows from firstRow, columns from firstColumn
    std::vector<std::array<std::uint8_t, 3>> colours; // LANDSAT only: red, green, blue of each node
    std::vector<char> held;                      // rows read so far
};

NearGround StartNearGround(const TerrainState& terrain, int columns) {
    NearGround ground;
    ground.firstRow = terrain.viewRow - kNearSteps;
    ground.firstColumn = terrain.viewCol - kNearSteps;
    ground.lastColumn = std::max(columns - 1, 0);
    ground.heights.assign(static_cast<std::size_t>(ground.size * ground.size), 0);
    ground.colours.assign(static_cast<std::size_t>(ground.size * ground.size), {});
    ground.held.assign(static_cast<std::size_t>(ground.size), 0);
    return ground;
}

// Keeps the part of grid row r (heights and, for LANDSAT, colours) that lies in the square.
void KeepRow(NearGround& ground, const HeightRow& heights, const std::vector<std::uint8_t>& rowColours, int r,
             bool colours) {
    const int i = r - ground.firstRow;
    if (i < 0 || i >= ground.size) return;
    for (int j = 0; j < ground.size; ++j) {
        // Columns past the grid's edge take the edge column's height, as the sweep's samples do.
        const int column = std::clamp(ground.firstColumn + j, 0, ground.lastColumn);
        const auto at = static_cast<std::size_t>(i * ground.size + j);
        ground.heights[at] = heights[static_cast<std::size_t>(column + 1)];
        const auto base = static_cast<std::size_t>(3 * column);
        if (colours && base + 2 < rowColours.size())
            ground.colours[at] = {rowColours[base + 2], rowColours[base + 1], rowColours[base]};
    }
    ground.held[static_cast<std::size_t>(i)] = 1;
}

// Keeps the part of grid row r (just read into the near row) that lies in the square.
void KeepNearRow(NearGround& ground, const TerrainState& terrain, int r, bool colours) {
    KeepRow(ground, *terrain.nearRow, terrain.nearColours, r, colours);
}

// Whether the quad spanning grid rows rowLow..rowHigh and columns columnLow..columnHigh lies in the
// square, where the near ground is drawn instead.
bool InNearGround(const TerrainState& terrain, int rowLow, int rowHigh, int columnLow, int columnHigh) {
    return rowLow >= terrain.viewRow - kNearSteps && rowHigh <= terrain.viewRow + kNearSteps &&
           columnLow >= terrain.viewCol - kNearSteps && columnHigh <= terrain.viewCol + kNearSteps;
}

// Places along one grid axis from low to high: every node, the eye's own place, and pieces that
// grow with the distance from the eye.
std::vector<double> PiecesAlong(double eye, int low, int high, double finest) {
    std::vector<double> places;
    for (int node = low; node <= high; ++node) places.push_back(node);
    for (int side : {-1, 1}) {
        double offset = 0;
        while (true) {
            const double place = eye + side * offset;
            if (place < low || place > high) break;
            places.push_back(place);
            offset += std::clamp(kPieceGrowth * offset, finest, kCoarsestPiece);
        }
    }
    std::sort(places.begin(), places.end());
    // Pieces shorter than the finest are merged into their neighbours; nodes and the eye stay.
    std::vector<double> kept;
    auto fixedPlace = [&](double place) { return place == eye || place == std::floor(place); };
    for (double place : places) {
        if (!kept.empty() && place - kept.back() < finest / 2) {
            if (fixedPlace(place) && !fixedPlace(kept.back())) kept.back() = place;
            continue;
        }
        kept.push_back(place);
    }
    return kept;
}

class NearGroundSurface {
public:
    NearGroundSurface(Engine& engine, const NearGround& ground) : engine_(engine), ground_(ground) {
        const TerrainState& terrain = engine.terrain;
        GridPositionOf(engine, engine.view->latitude, engine.view->longitude, eyeRow_, eyeColumn_);
        rowLow_ = terrain.viewRow - kNearSteps;
        rowHigh_ = terrain.viewRow + kNearSteps;
        columnLow_ = terrain.viewCol - kNearSteps;
        columnHigh_ = terrain.viewCol + kNearSteps;
        // The viewpoint's node gives the ground height under the eye; the interpolated surface is
        // bent to pass through it there, the bend fading out toward the square's edges.
        if (Held(eyeRow_)) lift_ = terrain.groundHeight - Bilinear(eyeRow_, eyeColumn_);
    }

    double EyeRow() const { return eyeRow_; }
    double EyeColumn() const { return eyeColumn_; }
    int RowLow() const { return rowLow_; }
    int RowHigh() const { return rowHigh_; }
    int ColumnLow() const { return columnLow_; }
    int ColumnHigh() const { return columnHigh_; }

    // Whether the node rows around a place between rows are held.
    bool Held(double row) const {
        const int i = std::clamp(static_cast<int>(std::floor(row)) - ground_.firstRow, 0, ground_.size - 2);
        return ground_.held[static_cast<std::size_t>(i)] != 0 && ground_.held[static_cast<std::size_t>(i + 1)] != 0;
    }

    double Height(double row, double column) const {
        return Bilinear(row, column) + lift_ * (1 - ShareOfTheWayOut(row, column));
    }

    // The piece's corner at (row, column): the places on the square's edge lie on the straight
    // lines the sweep draws between the nodes there, so that the ground meets the farther quads.
    void Sample(double row, double column, TerrainSample& sample) const {
        const bool rowEdge = row == rowLow_ || row == rowHigh_;
        const bool columnEdge = column == columnLow_ || column == columnHigh_;
        if ((rowEdge && column != std::floor(column)) || (columnEdge && row != std::floor(row))) {
            TerrainSample a, b;
            double t;
            if (rowEdge) {
                Place(row, std::floor(column), a);
                Place(row, std::floor(column) + 1, b);
                t = column - std::floor(column);
            } else {
                Place(std::floor(row), column, a);
                Place(std::floor(row) + 1, column, b);
                t = row - std::floor(row);
            }
            Place(row, column, sample);
            sample.azimuth = a.azimuth + t * (b.azimuth - a.azimuth);
            sample.elevation = a.elevation + t * (b.elevation - a.elevation);
            sample.distance = a.distance + t * (b.distance - a.distance);
            return;
        }
        Place(row, column, sample);
    }

    // Rise toward the east over one grid step at a place, metres.
    double Slope(double row, double column) const {
        constexpr double step = 0.01;
        return (Height(row, column + step) - Height(row, column - step)) / (2 * step);
    }

private:
    void Place(double row, double column, TerrainSample& sample) const {
        double latitude = 0, longitude = 0;
        GridPlace(engine_, row, column, latitude, longitude);
        const ViewSpec& view = *engine_.view;
        sample.latitude = row == eyeRow_ ? view.latitude : latitude / 180 * std::numbers::pi;
        sample.longitude = column == eyeColumn_ ? view.longitude : longitude / 180 * std::numbers::pi;
        sample.height = static_cast<float>(Height(row, column));
        ToGeocentric(sample, view);
        DirectionFromViewpoint(sample, view, true);
        const int i = std::clamp(static_cast<int>(std::lround(row)) - ground_.firstRow, 0, ground_.size - 1);
        const int j = std::clamp(static_cast<int>(std::lround(column)) - ground_.firstColumn, 0, ground_.size - 1);
        sample.colour = ground_.colours[static_cast<std::size_t>(i * ground_.size + j)];
    }

    double Node(int i, int j) const { return ground_.heights[static_cast<std::size_t>(i * ground_.size + j)]; }

    double Bilinear(double row, double column) const {
        const int i = std::clamp(static_cast<int>(std::floor(row)) - ground_.firstRow, 0, ground_.size - 2);
        const int j = std::clamp(static_cast<int>(std::floor(column)) - ground_.firstColumn, 0, ground_.size - 2);
        const double u = row - (ground_.firstRow + i), v = column - (ground_.firstColumn + j);
        return (1 - u) * ((1 - v) * Node(i, j) + v * Node(i, j + 1)) + u * ((1 - v) * Node(i + 1, j) + v * Node(i + 1, j + 1));
    }

    // 0 at the eye, 1 on the square's edge, growing linearly along every line from the eye.
    double ShareOfTheWayOut(double row, double column) const {
        auto share = [](double at, double eye, double low, double high) {
            return at >= eye ? (at - eye) / (high - eye) : (eye - at) / (eye - low);
        };
        return std::max(share(row, eyeRow_, rowLow_, rowHigh_), share(column, eyeColumn_, columnLow_, columnHigh_));
    }

    Engine& engine_;
    const NearGround& ground_;
    double eyeRow_ = 0, eyeColumn_ = 0, lift_ = 0;
    int rowLow_ = 0, rowHigh_ = 0, columnLow_ = 0, columnHigh_ = 0;
};

// Draws the pass's half of the near ground: north of the eye's parallel in the north pass, south
// of it in the south pass, far pieces first and, on each piece row, from the sides toward the eye's
// meridian; on the pass's threads.
void DrawNearGround(Engine& engine, const NearGround& ground, bool north, int threads) {
    if (engine.settings.drawMode == DrawMode::LineDrawing || engine.view->gridSpacing <= 0) return;
    const NearGroundSurface surface(engine, ground);
    const double eyeRow = surface.EyeRow(), eyeColumn = surface.EyeColumn();
    if (eyeRow < surface.RowLow() || eyeRow > surface.RowHigh() || eyeColumn < surface.ColumnLow() ||
        eyeColumn > surface.ColumnHigh())
        return;
    const double finest = kFinestPiece / engine.view->gridSpacing;
    const double farthest = engine.view->farthestDistance;
    std::vector<double> rows = PiecesAlong(eyeRow, surface.RowLow(), surface.RowHigh(), finest);
    const std::vector<double> columns = PiecesAlong(eyeColumn, surface.ColumnLow(), surface.ColumnHigh(), finest);
    // Piece rows from the far edge of the half toward the eye, and on for a grid step beyond the
    // eye's parallel: the two passes' halves meet at the azimuths +-90 degrees, which a dot column
    // of the picture need not hold exactly, so each half reaches over the seam by its side limit.
    std::vector<double> lines;
    if (north) std::reverse(rows.begin(), rows.end());
    for (double row : rows)
        if (north ? row >= eyeRow - 1 : row <= eyeRow + 1) lines.push_back(row);
    if (lines.size() < 2) return;

    // Every line of pieces is sampled first, the lines shared out among the threads; then the
    // bands of the picture are painted side by side, each band all the pieces in the same order.
    const int lineCount = static_cast<int>(lines.size());
    std::vector<std::vector<TerrainSample>> lineSamples(lines.size(), std::vector<TerrainSample>(columns.size()));
#pragma omp parallel for num_threads(threads) schedule(dynamic)
    for (int k = 0; k < lineCount; ++k)
        for (std::size_t j = 0; j < columns.size(); ++j)
            surface.Sample(lines[static_cast<std::size_t>(k)], columns[j], lineSamples[static_cast<std::size_t>(k)][j]);
    const std::size_t eyeIndex =
        static_cast<std::size_t>(std::find(columns.begin(), columns.end(), eyeColumn) - columns.begin());
    const int W = std::max(engine.settings.W, 1);
    const int bands = std::clamp(threads, 1, W);
#pragma omp parallel for num_threads(threads) schedule(dynamic)
    for (int b = 0; b < bands; ++b) {
        const ColumnBand ownBand{b * W / bands, (b + 1) * W / bands - 1};
        const ColumnBand* band = bands == 1 ? nullptr : &ownBand;
        for (std::size_t k = 1; k < lines.size(); ++k) {
            const double farRow = lines[k - 1], nearRow = lines[k];
            const std::vector<TerrainSample>& farLine = lineSamples[k - 1];
            const std::vector<TerrainSample>& nearLine = lineSamples[k];
            if (surface.Held(std::min(farRow, nearRow))) {
                // The piece between columns j and j + 1; the eye's own point is left out (nothing seen
                // from the eye lies straight below it within the picture).
                const bool overSeam = north ? nearRow < eyeRow : nearRow > eyeRow;
                const bool eyeOnFarEdge = farRow == eyeRow;
                auto paint = [&](std::size_t j) {
                    const bool touchesEye = (nearRow == eyeRow || eyeOnFarEdge) && (j == eyeIndex || j + 1 == eyeIndex);
                    if (touchesEye && overSeam) return;
                    const double west = columns[j], east = columns[j + 1];
                    // Pieces beyond the farthest distance are left out, as the sweep leaves out its quads.
                    if (nearLine[j].distance >= farthest && nearLine[j + 1].distance >= farthest) return;
                    // North pass: left is west and far is north; south pass: left is east, far is south.
                    const TerrainSample& FL = north ? farLine[j] : farLine[j + 1];
                    const TerrainSample& FR = north ? farLine[j + 1] : farLine[j];
                    const TerrainSample& NL = north ? nearLine[j] : nearLine[j + 1];
                    const TerrainSample& NR = north ? nearLine[j + 1] : nearLine[j];
                    const double left = north ? west : east, right = north ? east : west;
                    // Over the seam only the pieces seen sideways are drawn; those behind the eye
                    // belong to the other pass.
                    if (overSeam) {
                        for (const TerrainSample* corner : {&FL, &FR, &NL, &NR})
                            if (std::abs(std::abs(corner->azimuth) - std::numbers::pi / 2) >= std::numbers::pi / 4)
                                return;
                    }
                    CornerSlopes slopes{surface.Slope(farRow, left), surface.Slope(farRow, right),
                                        surface.Slope(nearRow, left), surface.Slope(nearRow, right)};
                    if (!touchesEye) {
                        PaintQuad(engine, FL, FR, NL, NR, slopes, true, band);
                        return;
                    }
                    // A piece with the eye's own foot as a corner has no shape in the picture: the
                    // ground below its two outer edges is painted down to the picture's bottom instead.
                    auto dropBelow = [&](const TerrainSample& A, const TerrainSample& B, double slopeA, double slopeB) {
                        TerrainSample lowA = A, lowB = B;
                        lowA.elevation = lowB.elevation = -std::numbers::pi;
                        PaintQuad(engine, A, B, lowA, lowB, {slopeA, slopeB, slopeA, slopeB}, true, band);
                    };
                    dropBelow(FL, FR, slopes.FL, slopes.FR);
                    if (&NL == &nearLine[eyeIndex]) dropBelow(FR, NR, slopes.FR, slopes.NR);
                    else dropBelow(NL, FL, slopes.NL, slopes.FL);
                };
                // The picture's left part first (west in the north pass, east in the south pass),
                // each from its outer end toward the eye's meridian.
                if (north) {
                    for (std::size_t j = 0; j < eyeIndex; ++j) paint(j);
                    for (std::size_t j = columns.size() - 1; j > eyeIndex; --j) paint(j - 1);
                } else {
                    for (std::size_t j = columns.size() - 1; j > eyeIndex; --j) paint(j - 1);
                    for (std::size_t j = 0; j < eyeIndex; ++j) paint(j);
                }
            }
        }
    }
}

Corners CornersOf(Engine& engine) {
    auto& samples = engine.render.samples;
    for (auto& sample : samples)
        if (!sample) sample = std::make_unique<TerrainSample>();
    return {samples[0].get(), samples[1].get(), samples[2].get(), samples[3].get()};
}

void EnsureRows(TerrainState& terrain) {
    if (!terrain.nearRow) terrain.nearRow = std::make_unique<HeightRow>();
    if (!terrain.farRow) terrain.farRow = std::make_unique<HeightRow>();
}

void ClearMeshFileStatus(TerrainState& terrain) {
    for (auto& column : terrain.meshFileStatus) column.fill(0);
    ForgetKeptFiles(terrain);
}

} // namespace

namespace {

// The left and the right sweep of north-pass row r (far row r + 1).
void SweepNorthRow(SweepContext& context, Grid grid, int r, Corners& q) {
    Engine& engine = context.engine;
    const PassConstants& pass = context.pass;
    const TerrainState& terrain = engine.terrain;
    const int viewRow = terrain.viewRow, viewCol = terrain.viewCol;
    const int rowColumns = static_cast<int>(terrain.nearRow->size()) - 1;
    if (context.rows != nullptr) PrepareRun(context);

    // Left sweep: from the west toward the viewpoint's column.
    int c = r < viewRow ? std::max(viewCol - pass.marginColumns, 0) : 0;
    q.FR = Sample(context, r + 1, c, true, q.FR, q);
    q.NR = Sample(context, r, c, false, q.NR, q);
    while (c < viewCol) {
        // The next quad lies between nodes c and c + 1.
        if (const int next = NextQuadUp(context, c); next > c) {
            c = std::min(next, viewCol);
            q.FR = Sample(context, r + 1, c, true, q.FR, q);
            q.NR = Sample(context, r, c, false, q.NR, q);
            continue;
        }
        ++c;
        std::swap(q.FL, q.FR);
        std::swap(q.NL, q.NR);
        q.FR = Sample(context, r + 1, c, true, q.FR, q);
        q.NR = Sample(context, r, c, false, q.NR, q);
        if (q.NL->distance >= pass.farthest && q.NR->distance >= pass.farthest) {
            if (c < viewCol) c = std::min(c + SkipColumns(pass, *q.NR), viewCol);
            continue;
        }
        Complete(context, q);
        Dispatch(engine, Sweep::NorthLeft, pass, c, r, *q.FL, *q.FR, *q.NL, *q.NR, context.band);
    }

    // Right sweep: from the east toward the viewpoint's column.
    int c1 = grid == Grid::Seconds30 || r >= viewRow ? terrain.N - 1 : viewCol + pass.marginColumns;
    if (c1 > rowColumns - 1) c1 = rowColumns - 2;
    c1 = std::min(c1, pass.columns - 1);
    q.FL = Sample(context, r + 1, c1, true, q.FL, q);
    q.NL = Sample(context, r, c1, false, q.NL, q);
    c = c1 + 1;
    while (c > viewCol) {
        // The next quad lies between nodes c - 2 and c - 1.
        if (const int next = NextQuadDown(context, c - 2); next < c - 2) {
            c = std::max(next + 2, viewCol);
            q.FL = Sample(context, r + 1, c - 1, true, q.FL, q);
            q.NL = Sample(context, r, c - 1, false, q.NL, q);
            continue;
        }
        --c;
        std::swap(q.FR, q.FL);
        std::swap(q.NR, q.NL);
        q.FL = Sample(context, r + 1, c - 1, true, q.FL, q);
        q.NL = Sample(context, r, c - 1, false, q.NL, q);
        if (q.NL->distance >= pass.farthest && q.NR->distance >= pass.farthest) {
            if (c > viewCol) c = std::max(c - SkipColumns(pass, *q.NL), viewCol);
            continue;
        }
        Complete(context, q);
        Dispatch(engine, Sweep::NorthRight, pass, c, r, *q.FL, *q.FR, *q.NL, *q.NR, context.band);
    }
}

// The east and the west sweep of south-pass row r (far row r - 1).
void SweepSouthRow(SweepContext& context, int r, Corners& q) {
    Engine& engine = context.engine;
    const PassConstants& pass = context.pass;
    const int viewCol = engine.terrain.viewCol;
    if (context.rows != nullptr) PrepareRun(context);

    // East sweep (the picture's left part): from the grid's last column toward the viewer.
    const int eastLast = viewCol - 2;
    int c = pass.columns - 1;
    q.FR = Sample(context, r - 1, c, true, q.FR, q);
    q.NR = Sample(context, r, c, false, q.NR, q);
    while (c > eastLast) {
        // The next quad lies between nodes c - 1 and c.
        if (const int next = NextQuadDown(context, c - 1); next < c - 1) {
            c = std::max(next + 1, eastLast);
            q.FR = Sample(context, r - 1, c, true, q.FR, q);
            q.NR = Sample(context, r, c, false, q.NR, q);
            continue;
        }
        --c;
        std::swap(q.FL, q.FR);
        std::swap(q.NL, q.NR);
        q.FR = Sample(context, r - 1, c, true, q.FR, q);
        q.NR = Sample(context, r, c, false, q.NR, q);
        if (q.NL->distance >= pass.farthest && q.NR->distance >= pass.farthest) {
            if (c > viewCol) c = std::max(c - SkipColumns(pass, *q.NR), eastLast);
            continue;
        }
        Complete(context, q);
        Dispatch(engine, Sweep::SouthEast, pass, c, r, *q.FL, *q.FR, *q.NL, *q.NR, context.band);
    }

    // West sweep (the picture's right part): from column 0 toward the viewer.
    const int westLast = viewCol - 1;
    q.FL = Sample(context, r - 1, 0, true, q.FL, q);
    q.NL = Sample(context, r, 0, false, q.NL, q);
    c = -1;
    while (c < westLast) {
        // The next quad lies between nodes c + 1 and c + 2.
        if (const int next = NextQuadUp(context, c + 1); next > c + 1) {
            c = std::min(next - 1, westLast);
            q.FL = Sample(context, r - 1, c + 1, true, q.FL, q);
            q.NL = Sample(context, r, c + 1, false, q.NL, q);
            continue;
        }
        ++c;
        std::swap(q.FR, q.FL);
        std::swap(q.NR, q.NL);
        q.FL = Sample(context, r - 1, c + 1, true, q.FL, q);
        q.NL = Sample(context, r, c + 1, false, q.NL, q);
        if (q.NL->distance >= pass.farthest && q.NR->distance >= pass.farthest) {
            if (c < viewCol) c = std::min(c + SkipColumns(pass, *q.NL), westLast);
            continue;
        }
        Complete(context, q);
        Dispatch(engine, Sweep::SouthWest, pass, c, r, *q.FL, *q.FR, *q.NL, *q.NR, context.band);
    }
}

// How long a thread waiting for the others spins before it sleeps.
constexpr int kSpinMicroseconds = 200;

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
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

// The fast path of one pass. The threads meet once per block of grid rows: between two meetings
// one thread reads the rows of the block after next, the others sample the nodes of the next block
// (shared out in pieces), and the bands of the picture, taken one at a time, each sweep the rows of
// this block from far to near, writing only their own columns. A thread that has come to the
// meeting before the last band is swept samples pieces of the block after next, once it is read.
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
        // Held at once: the rows read (and sampled ahead) for the block after next, sampled for
        // the next block, swept in this block, and the far row of this block's first row.
        rows_.StartPass(engine, first, last, 3 * block_ + 1, 3 * block_ + 1);
        // Bands for all threads but about one in eight, taken as the threads come free: each band
        // walks every row of the block, so more bands cost more than they gain, and the threads
        // without a band read the rows and sample the nodes. Any division into bands gives the
        // same picture, so the bands start of equal width and are then made as wide as the time
        // their columns took in the block before allows (see BalanceBands).
        const int bands = std::clamp(threads_ - (threads_ + 4) / 8, 1, W);
        for (int k = 0; k < bands; ++k) {
            contexts_.push_back(std::make_unique<SweepContext>(engine, pass, &rows_));
            SweepContext& context = *contexts_.back();
            context.band = &context.ownBand;
            context.ownBand = {k * W / bands, (k + 1) * W / bands - 1,
                               backgroundRows_.empty() ? nullptr : backgroundRows_.data()};
        }
        sweptIn_ = std::vector<std::atomic<int>>(static_cast<std::size_t>(bands));
        for (std::atomic<int>& step : sweptIn_) step.store(-1, std::memory_order_relaxed);
        bandTimes_.assign(static_cast<std::size_t>(bands), 0.0);
        columnCosts_.assign(static_cast<std::size_t>(W), 1.0);
        startColours_[0] = terrain.nearColours;
        startColours_[1] = terrain.farColours;
    }

    // Draws the rows of the pass (the first only sampled, each other swept with the one before as
    // its far row); false when a stop was asked for.
    template <typename SweepRow> bool Run(SweepRow sweepRow) {
        blocks_ = (count_ + block_ - 1) / block_;
        ReadBlock(0);
        step_ = -2;
        ListPieces(0);
        const bool more = NextStep();
        omp_set_dynamic(0);
        if (more) {
#pragma omp parallel num_threads(threads_)
            {
                const int me = omp_get_thread_num();
                const bool console = me == 0;
                const int team = omp_get_num_threads();
                while (true) {
                    const int step = step_;
                    // Each thread first sweeps a band of its own, whose columns of the picture it
                    // swept the block before; a band whose thread comes late is taken by another.
                    if (me < bands_) Do(me, sweepRow);
                    if (console) ServeConsole(step);
                    for (int task = next_.fetch_add(1); task < tasks_; task = next_.fetch_add(1)) Do(task, sweepRow);
                    while (SamplePiece(step + 1)) {
                    }
                    if (console) {
                        WaitForTheOthers(team, step);
                        done_ = !NextStep();
                        EndMeeting();
                    } else {
                        Meet(team, step);
                    }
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
    // The pieces of a block to sample, made ready by the thread that read the block; the threads
    // take them one by one.
    struct PieceList {
        std::vector<Piece> pieces;
        std::atomic<bool> ready{false};
        std::atomic<int> taken{0};
    };
    PieceList& PiecesOf(int b) { return pieceLists_[static_cast<std::size_t>(b % 2)]; }

    // Lists the pieces of block b, just read, and lets the threads take them.
    void ListPieces(int b) {
        PieceList& list = PiecesOf(b);
        list.pieces.clear();
        for (int k = b * block_; k < BlockEnd(b); ++k) {
            rows_.PrepareSamples(k);
            int from = 0, to = -1;
            rows_.Sampled(k, from, to);
            for (int c = from; c <= to; c = rows_.GroupEnd(c) + 1)
                list.pieces.push_back({k, c, std::min(rows_.GroupEnd(c), to)});
        }
        list.taken.store(0, std::memory_order_relaxed);
        list.ready.store(true, std::memory_order_release);
    }
    // Samples one piece of block b when one is left; false when none is (or b is not yet read).
    bool SamplePiece(int b) {
        if (b < 0 || b >= blocks_) return false;
        PieceList& list = PiecesOf(b);
        if (!list.ready.load(std::memory_order_acquire)) return false;
        if (list.taken.load(std::memory_order_relaxed) >= static_cast<int>(list.pieces.size())) return false;
        const int i = list.taken.fetch_add(1, std::memory_order_acq_rel);
        if (i >= static_cast<int>(list.pieces.size())) return false;
        const Piece& piece = list.pieces[static_cast<std::size_t>(i)];
        rows_.SampleColumns(engine_, piece.index, piece.from, piece.to);
        return true;
    }

    // The console, served by the drawing's own thread while the others sweep: the progress of the
    // rows of the step's block, and the keys pressed meanwhile, read and let go.
    void ServeConsole(int step) {
        if (step < 0 || engine_.console == nullptr) return;
        for (int k = std::max(step * block_, 1); k < BlockEnd(step); ++k) WriteProgress(engine_, RowAt(k), progressLast_);
        while (engine_.console->KeyPressed()) engine_.console->ReadKey();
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
        // The pieces of this block were all sampled in the step before: their list is the one of
        // the block after next, not yet read.
        PiecesOf(t + 2).ready.store(false, std::memory_order_relaxed);
        readBlock_ = t + 2 < blocks_ ? t + 2 : -1;
        if (t >= 1) BalanceBands();
        bands_ = t >= 0 ? static_cast<int>(contexts_.size()) : 0;
        tasks_ = 1 + bands_;
        next_.store(0, std::memory_order_relaxed);
        return true;
    }

    // The bands to sweep come first, the longest tasks, then the reading of the block after next;
    // after them the pieces of the next block to sample, small, keep the threads busy until the
    // last band is swept. A band already taken in this step is passed over.
    template <typename SweepRow> void Do(int task, SweepRow& sweepRow) {
        if (task == bands_) {
            if (readBlock_ >= 0) {
                ReadBlock(readBlock_);
                ListPieces(readBlock_);
            }
            return;
        }
        if (sweptIn_[static_cast<std::size_t>(task)].exchange(step_, std::memory_order_acq_rel) == step_) return;
        SweepContext& context = *contexts_[static_cast<std::size_t>(task)];
        const auto start = std::chrono::steady_clock::now();
        for (int k = std::max(step_ * block_, 1); k < BlockEnd(step_); ++k) {
            context.nearIndex = k;
            context.ownBand.farHeights = rows_.Read(k - 1).heights.get();
            context.ownBand.nearHeights = rows_.Read(k).heights.get();
            Corners q{&context.spare[0], &context.spare[1], &context.spare[2], &context.spare[3]};
            sweepRow(context, RowAt(k), q);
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
            const ColumnBand& band = contexts_[static_cast<std::size_t>(b)]->ownBand;
            const double perColumn = bandTimes_[static_cast<std::size_t>(b)] / (band.last - band.first + 1);
            for (int x = band.first; x <= band.last; ++x) {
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
            ColumnBand& band = contexts_[static_cast<std::size_t>(b)]->ownBand;
            band.first = x;
            const double goal = total * (b + 1) / bands;
            const int lastAllowed = W - (bands - b);
            sum += columnCosts_[static_cast<std::size_t>(x)];
            while (x < lastAllowed && sum + 0.5 * columnCosts_[static_cast<std::size_t>(x + 1)] < goal)
                sum += columnCosts_[static_cast<std::size_t>(++x)];
            band.last = b == bands - 1 ? W - 1 : x;
            ++x;
        }
    }

    // The meeting at the end of a step: see AwaitChange. A thread waiting there samples pieces of
    // the block after next, which the next step needs only at its end.
    void Meet(int team, int step) {
        const unsigned meeting = meeting_.load(std::memory_order_acquire);
        if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == team - 1) arrived_.notify_one();
        AwaitChange(meeting_, meeting, [&] { return SamplePiece(step + 2); });
    }
    void WaitForTheOthers(int team, int step) {
        for (int arrived = arrived_.load(std::memory_order_acquire); arrived != team - 1;
             arrived = arrived_.load(std::memory_order_acquire))
            AwaitChange(arrived_, arrived, [&] { return SamplePiece(step + 2); });
        arrived_.store(0, std::memory_order_relaxed);
    }
    void EndMeeting() {
        meeting_.fetch_add(1, std::memory_order_acq_rel);
        meeting_.notify_all();
    }

    int RowAt(int k) const { return north_ ? firstRow_ - k : firstRow_ + k; }
    int BlockEnd(int b) const { return std::min((b + 1) * block_, count_); }

    void ReadBlock(int b) {
        for (int k = b * block_; k < BlockEnd(b); ++k) ReadRow(k);
    }

    // Reads the row at place k, keeps its part of the near ground, and chooses its columns to sample.
    void ReadRow(int k) {
        const TerrainState& terrain = engine_.terrain;
        const bool colours = UsesColourRows(engine_);
        HeldRows::Row& row = rows_.Read(k);
        const int r = RowAt(k);
        lastRead_ = k;
        // A colour row keeps the colours of the columns of meshes outside the data's codes as they
        // were: each row starts from the row two before it, whose buffer it takes over.
        if (colours) row.colours = k >= 2 ? rows_.Read(k - 2).colours : startColours_[static_cast<std::size_t>(k)];
        AssembleRow(engine_, r, *row.heights, colours ? &row.colours : nullptr);
        KeepRow(ground_, *row.heights, row.colours, r, colours);
        int firstColumn = -2, lastColumn = pass_.columns + 1;
        if (north_ && r < terrain.viewRow && grid_ != Grid::Seconds30) {
            firstColumn = terrain.viewCol - pass_.marginColumns - 1;
            lastColumn = terrain.viewCol + pass_.marginColumns + 1;
        }
        // A quad beyond the farthest distance is still sampled when the sweep lands on it after a
        // skip; nodes a few skip steps beyond are worth sampling with the rest.
        rows_.ChooseColumns(engine_, k, r, firstColumn, lastColumn, 3 * pass_.skipStep);
    }

    // The terrain's near and far rows become the last two rows read, as after the straightforward pass.
    void Finish() {
        TerrainState& terrain = engine_.terrain;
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
    // The last step in which each band was taken.
    std::vector<std::atomic<int>> sweptIn_;
    std::array<PieceList, 2> pieceLists_;
    std::array<std::vector<std::uint8_t>, 2> startColours_;
    // The steps: step_ sweeps its block of rows, samples the next and reads the block after next.
    int blocks_ = 0, step_ = 0, readBlock_ = -1, bands_ = 0, tasks_ = 0;
    bool done_ = false, stopped_ = false;
    std::atomic<int> next_{0};
    std::atomic<int> arrived_{0};
    std::atomic<unsigned> meeting_{0};
};

} // namespace

void DrawNorthPass(Engine& engine) {
    ViewSpec& view = *engine.view;
    TerrainState& terrain = engine.terrain;
    EnsureRows(terrain);
    view.passFlag = 0;
    const Grid grid = GridOf(engine.settings.sourceKind);
    const PassConstants pass = ConstantsOf(engine, true);
    const int extraRows = grid == Grid::Seconds30 ? 1 : grid == Grid::Mesh50 ? 10 : 2;
    const int T = terrain.T, viewRow = terrain.viewRow;
    const int n = T - viewRow + extraRows;
    // i counts rows from the north, r = T - i; the pass ends at i = n.
    const DataRows data = DataRowsOf(engine);
    const double dataRows = data.any ? std::max(0.0, static_cast<double>(data.last) - (viewRow - extraRows)) : 0;
    const double poleRows = (90 - view.latitude * 180 / std::numbers::pi) * RowsPerDegree(grid) + extraRows;
    const int start = PassStart(n, PassRows(engine, grid, dataRows, poleRows));

    NearGround ground = StartNearGround(terrain, pass.columns);
    if (engine.render.path == RenderPath::Fast) {
        WriteFirstProgress(engine, T - n);
        FastPass fast(engine, pass, true, grid, T - start, n - start + 1, T - n, ground);
        if (!fast.Run([&](SweepContext& context, int r, Corners& corners) { SweepNorthRow(context, grid, r, corners); }))
            return;
        // A run the set-up has stopped (a viewpoint outside the data) draws no ground either.
        if (engine.stopRequested == 0) DrawNearGround(engine, ground, true, fast.Threads());
        return;
    }
    AssembleRow(engine, T - start, *terrain.nearRow, UsesColourRows(engine) ? &terrain.nearColours : nullptr);
    KeepNearRow(ground, terrain, T - start, UsesColourRows(engine));
    WriteFirstProgress(engine, T - n);
    SweepContext straightforward{engine, pass};
    Corners q = CornersOf(engine);

    for (int i = start + 1; i <= n; ++i) {
        const int r = T - i;
        if (engine.stopRequested != 0) return;
        WriteProgress(engine, r, T - n);
        AdvanceRows(engine, r);
        KeepNearRow(ground, terrain, r, UsesColourRows(engine));
        SweepNorthRow(straightforward, grid, r, q);
    }
    // A run the set-up has stopped (a viewpoint outside the data) draws no ground either.
    if (engine.stopRequested == 0) DrawNearGround(engine, ground, true, 1);
}

void DrawSouthPass(Engine& engine) {
    ViewSpec& view = *engine.view;
    TerrainState& terrain = engine.terrain;
    EnsureRows(terrain);
    view.passFlag = 1;
    const Grid grid = GridOf(engine.settings.sourceKind);
    const PassConstants pass = ConstantsOf(engine, false);
    const int viewRow = terrain.viewRow;
    const int m = viewRow + 1;
    const DataRows data = DataRowsOf(engine);
    const double dataRows = data.any ? std::max(0.0, static_cast<double>(m) - data.first) : 0;
    const double poleRows = (view.latitude * 180 / std::numbers::pi + 90) * RowsPerDegree(grid) + 1;
    const int start = PassStart(m, PassRows(engine, grid, dataRows, poleRows));

    NearGround ground = StartNearGround(terrain, pass.columns);
    if (engine.render.path == RenderPath::Fast) {
        WriteFirstProgress(engine, m);
        FastPass fast(engine, pass, false, grid, start, m - start + 1, m, ground);
        if (!fast.Run([&](SweepContext& context, int r, Corners& corners) { SweepSouthRow(context, r, corners); }))
            return;
        // A run the set-up has stopped (a viewpoint outside the data) draws no ground either.
        if (engine.stopRequested == 0) DrawNearGround(engine, ground, false, fast.Threads());
        return;
    }
    AssembleRow(engine, start, *terrain.nearRow, UsesColourRows(engine) ? &terrain.nearColours : nullptr);
    KeepNearRow(ground, terrain, start, UsesColourRows(engine));
    WriteFirstProgress(engine, m);
    SweepContext straightforward{engine, pass};
    Corners q = CornersOf(engine);

    int r = start;
    while (r < m) {
        ++r;
        if (engine.stopRequested != 0) return;
        WriteProgress(engine, r, m);
        AdvanceRows(engine, r);
        KeepNearRow(ground, terrain, r, UsesColourRows(engine));
        SweepSouthRow(straightforward, r, q);
    }
    // A run the set-up has stopped (a viewpoint outside the data) draws no ground either.
    if (engine.stopRequested == 0) DrawNearGround(engine, ground, false, 1);
}

void DrawTerrain(Engine& engine) {
    ViewSpec& view = *engine.view;
    EngineSettings& settings = engine.settings;
    const double pictureAngle = view.horizontalAngle;
    engine.render.passes.clear();
    auto runPass = [&](bool south, double reference) {
        view.passReferenceDirection = reference;
        settings.Xoff = NearestOffset(settings.W / pictureAngle * reference);
        engine.render.passes.push_back({static_cast<std::uint8_t>(south ? 1 : 0), reference, settings.Xoff});
        if (south) DrawSouthPass(engine);
        else DrawNorthPass(engine);
    };

    double direction = view.viewDirection;
    if (direction <= 0) {
        runPass(true, direction + 90);
    } else {
        if (direction - pictureAngle / 2 < 0) runPass(true, direction + 90);
        if (direction + pictureAngle / 2 > 180) {
            view.viewDirection = direction - 360;
            runPass(true, view.viewDirection + 90);
        }
    }

    ClearMeshFileStatus(engine.terrain);

    direction = view.viewDirection;
    if (direction > 0) {
        runPass(false, direction - 90);
    } else {
        if (direction - pictureAngle / 2 < -180) runPass(false, direction + 270);
        if (direction + pictureAngle / 2 > 0) runPass(false, direction - 90);
    }
    ForgetKeptFiles(engine.terrain);
}

} // namespace kestal
