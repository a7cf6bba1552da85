#include "render/quad_sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "core/height_columns.h"
#include "core/numbers.h"
#include "render/line_drawing.h"
#include "render/near_ground.h"
#include "render/surface_fill.h"
#include "render/view_geometry.h"

namespace kestal {
namespace {

enum class Sweep { NorthLeft, NorthRight, SouthEast, SouthWest };

// Samples grid node (r, c) with its height from the far or the near row; for LANDSAT also its colour.
void MakeSample(const SweepContext& context, int r, int c, bool onFarRow, TerrainSample& sample) {
    const Engine& engine = context.engine;
    const PassConstants& pass = context.pass;
    const TerrainState& terrain = engine.terrain;
    const HeightRow& heights = onFarRow ? *terrain.farRow : *terrain.nearRow;
    // A viewpoint at the very edge of a grid sends the sweeps one or two columns past it; those
    // nodes take the height of the edge column rather than reading outside the row.
    int readColumn = std::clamp(c, 0, std::max(pass.columns - 1, 0));
    if (context.console != nullptr && context.console->KeyPressed()) context.console->ReadKey();
    SampleNode(engine, r, c, heights[static_cast<std::size_t>(readColumn + 1)], sample);
    if (UsesColourRows(engine)) {
        const std::vector<std::uint8_t>& colours = onFarRow ? terrain.farColours : terrain.nearColours;
        auto base = static_cast<std::size_t>(3 * readColumn);
        if (base + 2 < colours.size()) sample.colour = {colours[base + 2], colours[base + 1], colours[base]};
    }
}

constexpr int kNone = std::numeric_limits<int>::min() / 2;

// Which quads of the row the band's sweep can pass over: a quad whose four nodes were sampled with
// the row, whose near nodes lie within the farthest distance (so that the sweep takes it and does
// not jump), and that lies wholly beside the band as Dispatch tests it. The sweep takes such a quad
// to no effect, so passing over a run of them and taking up the sweep's corners after it leaves
// the picture as it was.
void PrepareRun(SweepContext& context) {
    const HeldRows& rows = *context.rows;
    const EngineSettings& settings = context.engine.settings;
    // Every dot that a quad's fill, its curtains or its edges write lies within a column of its
    // corners' columns: a quad wholly beyond these limits leaves the band as it was.
    context.bandLeft = settings.Xoff + context.canvas.First() - 3;
    context.bandRight = settings.Xoff + context.canvas.Last() + 3;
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
    // A quad is passable when both its nodes lie on one side of the band: the side of the next
    // quad's first node is that of this quad's second, known from the step before.
    int side = -1; // of node quad, when known
    for (int quad = j; quad < context.last;) {
        if ((quad - base) % kGroup == 0 && GroupPassable(context, (quad - base) / kGroup)) {
            quad += kGroup - 1;
            side = -1;
            continue;
        }
        const int here = side >= 0 ? side : SideOf(context, quad);
        if (here == 0) return quad;
        side = SideOf(context, quad + 1);
        if (side != here) return quad;
        ++quad;
    }
    return std::numeric_limits<int>::max() / 2;
}
int NextQuadDown(const SweepContext& context, int j) {
    if (context.rows == nullptr || j < context.first || j >= context.last) return j;
    const int base = context.rows->FirstColumn();
    constexpr int kGroup = HeldRows::kGroup;
    int above = -1; // the side of node quad + 1, when known
    for (int quad = j; quad >= context.first;) {
        if ((quad - base) % kGroup == kGroup - 2 && GroupPassable(context, (quad - base) / kGroup)) {
            quad -= kGroup - 1;
            above = -1;
            continue;
        }
        const int here = SideOf(context, quad);
        if (here == 0 || here != (above >= 0 ? above : SideOf(context, quad + 1))) return quad;
        above = here;
        --quad;
    }
    return kNone;
}

// The corner sample of node (r, c), replacing the corner record replaced of q.
DrawnSample* Sample(SweepContext& context, int r, int c, bool onFarRow, DrawnSample* replaced, const Corners& q) {
    if (context.rows == nullptr) {
        // The straightforward path's corners are the pass's own four whole records.
        MakeSample(context, r, c, onFarRow, *static_cast<TerrainSample*>(replaced));
        return replaced;
    }
    const int index = onFarRow ? context.nearIndex - 1 : context.nearIndex;
    if (const DrawnSample* made = context.rows->Find(index, c)) return const_cast<DrawnSample*>(made);
    for (DrawnSample& record : context.spare) {
        DrawnSample* candidate = &record;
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
    for (DrawnSample* corner : {q.FL, q.FR, q.NL, q.NR}) {
        if (corner < context.spare.data() || corner >= context.spare.data() + context.spare.size()) continue;
        SweepContext::Pending& pending = context.pending[static_cast<std::size_t>(corner - context.spare.data())];
        if (!pending.waiting) continue;
        const HeldRows::Row& row = context.rows->Read(pending.index);
        TerrainSample sample;
        SampleRowNode(context.engine, row.geometry, context.rows->Column(context.engine, pending.c), pending.r,
                      pending.c, *row.heights, UsesColourRows(context.engine) ? &row.colours : nullptr, sample);
        *corner = sample;
        pending.waiting = false;
    }
}

// Whether a corner is a spare record that holds only its node's distance (see Sample).
bool Waiting(const SweepContext& context, const DrawnSample* corner) {
    return corner >= context.spare.data() && corner < context.spare.data() + context.spare.size() &&
           context.pending[static_cast<std::size_t>(corner - context.spare.data())].waiting;
}
bool AnyWaiting(const SweepContext& context, const Corners& q) {
    return Waiting(context, q.FL) || Waiting(context, q.FR) || Waiting(context, q.NL) || Waiting(context, q.NR);
}
// Whether the quad of q lies wholly beside the band, as Dispatch tests it, told before the corners
// that hold only their distance are sampled whole: such a node among the row's chosen columns but
// not its whole samples lies beside the picture, on the side the row's PictureX for it names (see
// HeldRows::Row), and whatever its own PictureX, the test comes out the same with that one. Of any
// other such node nothing is known: false.
bool BesideBandUnsampled(const SweepContext& context, const Corners& q) {
    const EngineSettings& settings = context.engine.settings;
    double least = 0, greatest = 0;
    bool first = true;
    for (const DrawnSample* corner : {q.FL, q.FR, q.NL, q.NR}) {
        double x = 0;
        if (Waiting(context, corner)) {
            const SweepContext::Pending& pending =
                context.pending[static_cast<std::size_t>(corner - context.spare.data())];
            const HeldRows::Row& row = context.rows->Read(pending.index);
            if (pending.c < row.chosenFirst || pending.c > row.chosenLast) return false;
            x = pending.c < row.exactFirst ? row.xBefore : row.xAfter;
        } else {
            x = PictureX(settings, *corner);
        }
        least = first ? x : std::min(least, x);
        greatest = first ? x : std::max(greatest, x);
        first = false;
    }
    return greatest < context.bandLeft || least > context.bandRight;
}

// Columns a sweep may jump over when its inner near corner lies beyond the farthest distance.
// The count is limited to the widest grid: a sweep never goes beyond its last quad, and an eye
// thousands of kilometres up would otherwise give counts no integer holds.
int SkipColumns(const PassConstants& pass, const DrawnSample& innerNear) {
    if (!(innerNear.distance > pass.farthest + pass.skipStep)) return 0;
    const double columns = Trunc((innerNear.distance - pass.farthest) / pass.skipStep);
    return columns >= kMaxGridColumns ? kMaxGridColumns : static_cast<int>(columns);
}

// SkipColumns, noting in wide whether any were skipped: the quad after a skip spans the columns
// skipped and one more, from the node before the skip to the one after the landing node, and is
// taken as it stands; the fast path's passing over, which looks only at the quad from the landing
// node on, must not pass over it.
int Skip(const PassConstants& pass, const DrawnSample& innerNear, bool& wide) {
    const int columns = SkipColumns(pass, innerNear);
    wide = columns > 0;
    return columns;
}

void Dispatch(SweepContext& context, Sweep sweep, int c, int r, const DrawnSample& FL, const DrawnSample& FR,
              const DrawnSample& NL, const DrawnSample& NR) {
    const Engine& engine = context.engine;
    const PassConstants& pass = context.pass;
    BandCanvas& canvas = context.canvas;
    const QuadRows rows = context.heights;
    const TerrainState& terrain = engine.terrain;
    const int viewCol = terrain.viewCol, viewRow = terrain.viewRow;
    const bool north = sweep == Sweep::NorthLeft || sweep == Sweep::NorthRight;
    const bool nearQuad = FL.distance < pass.nearQuadDistance;

    // Nothing is drawn where the data hold no height: the sky stays, neither sea nor land.
    const float seaLevel = engine.settings.seaLevel;
    if (IsNoData(FL.height, seaLevel) || IsNoData(FR.height, seaLevel) || IsNoData(NL.height, seaLevel) ||
        IsNoData(NR.height, seaLevel))
        return;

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

    // A band's sweep passes over a quad that lies wholly beside the band (PrepareRun's limits).
    if (context.rows != nullptr) {
        const EngineSettings& settings = engine.settings;
        const double xFL = PictureX(settings, FL), xFR = PictureX(settings, FR);
        const double xNL = PictureX(settings, NL), xNR = PictureX(settings, NR);
        if (std::max({xFL, xFR, xNL, xNR}) < context.bandLeft) return;
        if (std::min({xFL, xFR, xNL, xNR}) > context.bandRight) return;
    }

    if (engine.settings.drawMode == DrawMode::LineDrawing) {
        const bool cut = CutAtTheSeam(engine, c);
        if (sweep == Sweep::NorthLeft || sweep == Sweep::SouthEast) {
            DrawLine(engine, canvas, NL, FL, cut);
            DrawLine(engine, canvas, FL, FR, cut);
        } else {
            DrawLine(engine, canvas, NR, FR, cut);
            DrawLine(engine, canvas, FR, FL, cut);
        }
        bool nearEdge = NL.distance < pass.nearEdgeDistance || NR.distance < pass.nearEdgeDistance;
        double viewLatitude = engine.view->latitude;
        bool beyondViewpoint = north ? NL.latitude > viewLatitude : NL.latitude < viewLatitude;
        if (nearEdge && beyondViewpoint) DrawLine(engine, canvas, NL, NR, cut);
        return;
    }

    // The ground round the viewer is drawn at the end of the pass (DrawNearGround).
    const int rowLow = north ? r : r - 1, columnLow = north ? c - 1 : c;
    if (InNearGround(terrain, rowLow, rowLow + 1, columnLow, columnLow + 1)) return;

    if (nearQuad && std::abs(c - viewCol) + std::abs(r - viewRow) <= 4) {
        bool rightEdge = sweep == Sweep::NorthLeft || sweep == Sweep::SouthWest;
        if (rightEdge) DrawCurtain(engine, canvas, c, FR, NR, rows);
        else DrawCurtain(engine, canvas, c, FL, NL, rows);
        FillQuad(engine, canvas, c, FL, FR, NL, NR, rows);
        DrawCurtain(engine, canvas, c, NL, NR, rows);
    } else {
        FillQuad(engine, canvas, c, FL, FR, NL, NR, rows);
    }
}

// How each of the four sweeps walks its row. The north pass looks north: its left sweep walks
// east from the west, its right sweep west from the east. The south pass looks south: its left
// sweep (east) walks west from the east, its right sweep (west) east from the west. Each sweep
// samples anew the corners on its leading side, the side it walks toward.
struct SweepWay {
    int step;          // +1: toward higher columns, -1: toward lower
    bool leadsOnRight; // the corners sampled anew at each step are the right ones
    int endFromView;   // the last node taken: the viewpoint's column plus this
    int skipFromView;  // a skip is made only from a node short of the viewpoint's column plus this
    int quadFromNode;  // the column Dispatch is given: the leading node's plus this
    std::size_t order; // of the row's two sweeps: 0 the first made, 1 the second
};

constexpr SweepWay WayOf(Sweep sweep) {
    switch (sweep) {
    case Sweep::NorthLeft: return {+1, true, 0, 0, 0, 0};
    case Sweep::NorthRight: return {-1, false, -1, -1, +1, 1};
    case Sweep::SouthEast: return {-1, true, -2, 0, 0, 0};
    case Sweep::SouthWest: return {+1, false, 0, +1, -1, 1};
    }
    return {};
}

// One sweep of row r (far row farRow) from node first toward the viewpoint's column viewCol,
// quad by quad: the quads whose near corners lie beyond the farthest distance are left out and
// let the sweep jump ahead (SkipColumns), and the fast path's sweep passes over the quads that
// lie wholly beside its band (NextQuadUp, NextQuadDown).
template <Sweep sweep> void SweepAlong(SweepContext& context, int r, int farRow, int first, int viewCol, Corners& q) {
    constexpr SweepWay way = WayOf(sweep);
    constexpr bool up = way.step > 0;
    const PassConstants& pass = context.pass;
    const int end = viewCol + way.endFromView;
    const int skipBound = viewCol + way.skipFromView;
    auto lead = [&](int node) {
        if constexpr (way.leadsOnRight) {
            q.FR = Sample(context, farRow, node, true, q.FR, q);
            q.NR = Sample(context, r, node, false, q.NR, q);
        } else {
            q.FL = Sample(context, farRow, node, true, q.FL, q);
            q.NL = Sample(context, r, node, false, q.NL, q);
        }
    };
    int node = first;
    bool wide = false; // the next quad reaches back over the columns a skip jumped
    if (context.rows != nullptr) {
        const SweepStart& start = context.rows->Read(context.nearIndex).starts[way.order];
        node = start.node;
        wide = start.wide;
        lead(start.lead);
    } else {
        lead(node);
    }
    while (up ? node < end : node > end) {
        // The next quad lies between the leading node and the one after it, quad and quad + 1.
        const int quad = up ? node : node - 1;
        const bool afterSkip = std::exchange(wide, false);
        const int next = afterSkip ? quad : up ? NextQuadUp(context, quad) : NextQuadDown(context, quad);
        if (up ? next > quad : next < quad) {
            node = up ? std::min(next, end) : std::max(next + 1, end);
            lead(node);
            continue;
        }
        node += way.step;
        std::swap(q.FL, q.FR);
        std::swap(q.NL, q.NR);
        lead(node);
        if (q.NL->distance >= pass.farthest && q.NR->distance >= pass.farthest) {
            if (up ? node < skipBound : node > skipBound) {
                const int columns = Skip(pass, way.leadsOnRight ? *q.NR : *q.NL, wide);
                node = up ? std::min(node + columns, end) : std::max(node - columns, end);
            }
            continue;
        }
        // The fast path's band sweeps mostly take such a quad beside the picture, where a skip has
        // landed among nodes not sampled whole: it is passed over before they are made whole.
        if (context.rows != nullptr && AnyWaiting(context, q) && BesideBandUnsampled(context, q)) continue;
        Complete(context, q);
        Dispatch(context, sweep, node + way.quadFromNode, r, *q.FL, *q.FR, *q.NL, *q.NR);
    }
}

// The first nodes of the left and the right sweep of north-pass row r.
int NorthWest(const Engine& engine, const PassConstants& pass, int r) {
    const TerrainState& terrain = engine.terrain;
    return r < terrain.viewRow ? std::max(terrain.viewCol - pass.marginColumns, 0) : 0;
}
int NorthEast(const Engine& engine, const PassConstants& pass, Grid grid, int r) {
    const TerrainState& terrain = engine.terrain;
    const int rowColumns = static_cast<int>(terrain.nearRow->size()) - 1;
    int east = grid == Grid::Seconds30 || r >= terrain.viewRow ? terrain.N - 1 : terrain.viewCol + pass.marginColumns;
    if (east > rowColumns - 1) east = rowColumns - 2;
    return std::min(east, pass.columns - 1);
}

// Where the fast path's sweep of the row at index from node first takes up its walk: as SweepAlong
// walks, while it leads with nodes outside the row's run (and a node either side of it, from which
// on it may pass over quads) and both near corners of each quad lie beyond the farthest distance.
// Such nodes are never among the row's samples: each has its distance alone, as Sample gives it.
template <Sweep sweep>
SweepStart PlanStart(const Engine& engine, const PassConstants& pass, const HeldRows& rows, int index, int first) {
    constexpr SweepWay way = WayOf(sweep);
    constexpr bool up = way.step > 0;
    const HeldRows::Row& row = rows.Read(index);
    const int viewCol = engine.terrain.viewCol;
    const int end = viewCol + way.endFromView;
    const int skipBound = viewCol + way.skipFromView;
    const bool noRun = row.chosenFirst > row.chosenLast;
    auto outside = [&](int c) { return noRun || c < row.chosenFirst - 1 || c > row.chosenLast + 1; };
    auto distance = [&](int c) {
        return RowNodeDistance(engine, row.geometry, rows.Column(engine, c), c, *row.heights);
    };
    SweepStart start{first, first, false};
    if (!outside(first)) return start;
    double leadDistance = distance(first);
    while (up ? start.node < end : start.node > end) {
        const int next = start.node + way.step;
        if (!outside(start.node) || !outside(next)) break;
        const double nextDistance = distance(next);
        // Here the sweep would draw the quad: it takes up its walk before the step to it.
        if (!(leadDistance >= pass.farthest && nextDistance >= pass.farthest)) break;
        SweepStart after{next, next, false};
        if (up ? next < skipBound : next > skipBound) {
            DrawnSample innerNear;
            innerNear.distance = nextDistance;
            const int columns = Skip(pass, innerNear, after.wide);
            after.node = up ? std::min(next + columns, end) : std::max(next - columns, end);
        }
        start = after;
        leadDistance = nextDistance;
    }
    return start;
}

} // namespace

void PlanSweepStarts(const Engine& engine, const PassConstants& pass, bool north, Grid grid, HeldRows& rows,
                     int index) {
    HeldRows::Row& row = rows.Read(index);
    if (north) {
        row.starts[WayOf(Sweep::NorthLeft).order] =
            PlanStart<Sweep::NorthLeft>(engine, pass, rows, index, NorthWest(engine, pass, row.row));
        row.starts[WayOf(Sweep::NorthRight).order] =
            PlanStart<Sweep::NorthRight>(engine, pass, rows, index, NorthEast(engine, pass, grid, row.row));
    } else {
        row.starts[WayOf(Sweep::SouthEast).order] =
            PlanStart<Sweep::SouthEast>(engine, pass, rows, index, pass.columns - 1);
        row.starts[WayOf(Sweep::SouthWest).order] = PlanStart<Sweep::SouthWest>(engine, pass, rows, index, 0);
    }
}

bool UsesColourRows(const Engine& engine) { return engine.settings.sceneKind == SceneKind::Landsat; }

// The left and the right sweep of north-pass row r (far row r + 1).
void SweepNorthRow(SweepContext& context, Grid grid, int r, Corners& q) {
    const int viewCol = context.engine.terrain.viewCol;
    if (context.rows != nullptr) PrepareRun(context);
    // Left sweep: from the west toward the viewpoint's column.
    SweepAlong<Sweep::NorthLeft>(context, r, r + 1, NorthWest(context.engine, context.pass, r), viewCol, q);
    // Right sweep: from the east toward the viewpoint's column.
    SweepAlong<Sweep::NorthRight>(context, r, r + 1, NorthEast(context.engine, context.pass, grid, r), viewCol, q);
}

// The east and the west sweep of south-pass row r (far row r - 1).
void SweepSouthRow(SweepContext& context, int r, Corners& q) {
    const int viewCol = context.engine.terrain.viewCol;
    if (context.rows != nullptr) PrepareRun(context);

    // East sweep (the picture's left part): from the grid's last column toward the viewer.
    SweepAlong<Sweep::SouthEast>(context, r, r - 1, context.pass.columns - 1, viewCol, q);
    // West sweep (the picture's right part): from column 0 toward the viewer.
    SweepAlong<Sweep::SouthWest>(context, r, r - 1, 0, viewCol, q);
}

} // namespace kestal
