#include "render/surface_fill.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "core/depth_plane.h"
#include "core/height_columns.h"
#include "core/numbers.h"
#include "render/natural_scene.h"
#include "render/terrain_colour.h"
#include "render/view_geometry.h"

namespace kestal {
namespace {

constexpr double kHalfPi = std::numbers::pi / 2;

// Flat quads at these heights are lakes (the data give a lake surface as a flat patch of land).
// Columns: height of the far-left corner (m), the extra condition, its limit (degrees).
enum class LakeCondition { None, LongitudeBelow, LongitudeAbove, LatitudeAbove };
struct LakeRow {
    float height;
    LakeCondition condition;
    double limit;
};
constexpr LakeRow kLakeTable[] = {
    {85, LakeCondition::LongitudeBelow, 136.3},
    {759, LakeCondition::None, 0},
    {514, LakeCondition::LongitudeAbove, 140},
    {121, LakeCondition::LatitudeAbove, 43},
    {248, LakeCondition::LatitudeAbove, 41},
    {249, LakeCondition::LatitudeAbove, 38},
    {351, LakeCondition::LatitudeAbove, 43},
    {84, LakeCondition::LatitudeAbove, 41},
    {400, LakeCondition::LatitudeAbove, 40},
    {725, LakeCondition::None, 0},
    {724, LakeCondition::None, 0},
    {981, LakeCondition::None, 0},
    {982, LakeCondition::None, 0},
    {831, LakeCondition::None, 0},
    {1269, LakeCondition::None, 0},
    {822, LakeCondition::LongitudeAbove, 140},
    {129, LakeCondition::LatitudeAbove, 41.5},
    {900, LakeCondition::None, 0},
    {66, LakeCondition::LatitudeAbove, 40},
};

double DegreesOf(double radians) { return radians * 180 / std::numbers::pi; }

// Height of grid column c on a height row (element c + 1).
double At(const HeightRow& row, int column) { return row[static_cast<std::size_t>(column + 1)]; }

struct Vertex {
    float x, y; // projected, unshifted
    TerrainRgb colour;
    double distance;                    // metres, for the depth plane
    double gridRow = 0, gridColumn = 0; // the natural scene's ground place
};

// Twice the signed area of the triangle (a, b, c), positive when it runs counterclockwise.
double TwiceArea(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
}

// Whether dot (x, y) lies on the inner side of the directed edge p -> q of a triangle listed
// counterclockwise: left of the edge as it runs. A near-vertical edge keeps the dots on its left too,
// whichever corners it joins (an edge running up keeps the dots left of it, one running down those
// right of it), so a quad turned by a quarter turn in the picture is filled to its edge and a
// triangle seen from behind passes no dot. An edge shorter than that both ways leaves the test to
// the other two edges.
bool PassesEdge(const Vertex& p, const Vertex& q, int x, int y) {
    double xP = p.x, yP = p.y, xQ = q.x, yQ = q.y;
    if (xQ - xP > 0.001) return y >= ((xQ - x) * yP + (x - xP) * yQ) / (xQ - xP);
    if (xP - xQ > 0.001) return y <= ((xQ - x) * yP + (x - xP) * yQ) / (xQ - xP);
    if (yQ > yP) return x <= xP + 0.001;
    if (yQ < yP) return x >= xP - 0.001;
    return true;
}

// The colour of a passing dot: barycentric weights from areas, each channel rounded.
struct DotColour {
    int red, green, blue;
    double w0, w1, w2; // the weights of the three vertices
};
DotColour ColourAt(const Vertex& v0, const Vertex& v1, const Vertex& v2, double area, int x, int y) {
    double w0 = std::abs(TwiceArea(x, y, v1.x, v1.y, v2.x, v2.y)) / area;
    double w1 = std::abs(TwiceArea(x, y, v0.x, v0.y, v2.x, v2.y)) / area;
    double w2 = 1 - (w0 + w1);
    int red = NearestInt(w0 * v0.colour.red + w1 * v1.colour.red + w2 * v2.colour.red);
    int green = NearestInt(w0 * v0.colour.green + w1 * v1.colour.green + w2 * v2.colour.green);
    int blue = NearestInt(w0 * v0.colour.blue + w1 * v1.colour.blue + w2 * v2.colour.blue);
    return {red, green, blue, w0, w1, w2};
}

// Writes one passing dot, and its ground's distance when the picture keeps a depth plane; in the
// natural scene also its ground's place and the triangle's upper edge in the dot's column (top).
// The dot lies at (x - Xoff, y - Yoff) of the picture.
[[gnu::always_inline]] inline void PutTriangleDot(int Xoff, int Yoff, BandCanvas& canvas, const Vertex& v0,
                                                  const Vertex& v1, const Vertex& v2, double area, int x, int y,
                                                  bool keepDepth, bool places, double top) {
    const DotColour colour = ColourAt(v0, v1, v2, area, x, y);
    canvas.PutPixel(y - Yoff, x - Xoff, colour.red, colour.green, colour.blue);
    if (keepDepth)
        canvas.KeepDepth(y - Yoff, x - Xoff,
                         colour.w0 * v0.distance + colour.w1 * v1.distance + colour.w2 * v2.distance);
    if (places)
        canvas.KeepGroundPlace(
            y - Yoff, x - Xoff,
            static_cast<float>(colour.w0 * v0.gridRow + colour.w1 * v1.gridRow + colour.w2 * v2.gridRow),
            static_cast<float>(colour.w0 * v0.gridColumn + colour.w1 * v1.gridColumn + colour.w2 * v2.gridColumn),
            static_cast<float>(top - Yoff));
}

// One directed edge p -> q of a triangle, as the fill by runs tests it column by column. Narrow
// narrows low..high, the dots of picture column x still passing, to those that pass the edge's
// test. An edge that is not near-vertical compares y with its height at x, so its passing dots are
// one run, found by rounding that height up (y >= L) or down (y <= L); a near-vertical edge passes
// the whole column or none of it.
class RunEdge {
public:
    RunEdge(const Vertex& p, const Vertex& q) : p_(p), q_(q), xP_(p.x), yP_(p.y), xQ_(q.x), yQ_(q.y) {
        kind_ = xQ_ - xP_ > 0.001 ? Kind::Lower : xP_ - xQ_ > 0.001 ? Kind::Upper : Kind::NearVertical;
    }
    // A column that passes no dot gets a high below every low: low - 1 is not below a low of 2^53
    // or more (a huge aspect ratio puts the corners that far), and such a value fits no dot row.
    void Narrow(int x, double& low, double& high) const {
        if (kind_ == Kind::NearVertical) {
            if (!PassesEdge(p_, q_, x, 0)) high = -std::numeric_limits<double>::infinity();
            return;
        }
        const double height = ((xQ_ - x) * yP_ + (x - xP_) * yQ_) / (xQ_ - xP_);
        // A height that is not a number passes no dot, as no comparison with it holds.
        if (std::isnan(height)) high = -std::numeric_limits<double>::infinity();
        else if (kind_ == Kind::Lower) low = std::max(low, std::ceil(height));
        else high = std::min(high, std::floor(height));
    }
    // The edge's height at column x when it bounds the triangle from above, else infinity.
    double UpperAt(int x) const {
        if (kind_ != Kind::Upper) return std::numeric_limits<double>::infinity();
        return ((xQ_ - x) * yP_ + (x - xP_) * yQ_) / (xQ_ - xP_);
    }

private:
    enum class Kind : std::uint8_t { Lower, Upper, NearVertical }; // y >= height, y <= height, whole column
    const Vertex &p_, &q_;
    double xP_, yP_, xQ_, yQ_;
    Kind kind_;
};

// The triangle's dots column by column: each column's run of passing dots is worked out from the
// three edges and only those dots are coloured. The same dots and colours as testing every dot.
// The triangle's upper edge at column x (infinity where no edge bounds it from above).
double TopAt(const RunEdge& e0, const RunEdge& e1, const RunEdge& e2, int x) {
    return std::min({e0.UpperAt(x), e1.UpperAt(x), e2.UpperAt(x)});
}

// The painters take copies of the canvas (a view of the same planes) and of the picture's offsets,
// which stay in registers while the dots are written.
void PaintTriangleByRuns(const EngineSettings& settings, BandCanvas canvas, const Vertex& v0, const Vertex& v1,
                         const Vertex& v2, double area, int xmin, int xmax, int ymin, int ymax, bool keepDepth) {
    const RunEdge e0(v0, v1), e1(v1, v2), e2(v2, v0);
    const bool places = canvas.KeepsGroundPlaces();
    const int Xoff = settings.Xoff, Yoff = settings.Yoff;
    for (int x = xmin; x <= xmax; ++x) {
        double low = ymin, high = ymax;
        e0.Narrow(x, low, high);
        e1.Narrow(x, low, high);
        e2.Narrow(x, low, high);
        if (!(low <= high)) continue; // also a corner that is no number
        const int first = static_cast<int>(low), last = static_cast<int>(high);
        const double top = places ? TopAt(e0, e1, e2, x) : 0;
        for (int y = first; y <= last; ++y) {
            PutTriangleDot(Xoff, Yoff, canvas, v0, v1, v2, area, x, y, keepDepth, places, top);
        }
    }
}

// Every dot of the box is tested against the three edges.
void PaintTrianglePerDot(const EngineSettings& settings, BandCanvas canvas, const Vertex& v0, const Vertex& v1,
                         const Vertex& v2, double area, int xmin, int xmax, int ymin, int ymax, bool keepDepth) {
    const RunEdge e0(v0, v1), e1(v1, v2), e2(v2, v0);
    const bool places = canvas.KeepsGroundPlaces();
    const int Xoff = settings.Xoff, Yoff = settings.Yoff;
    for (int x = xmin; x <= xmax; ++x) {
        const double top = places ? TopAt(e0, e1, e2, x) : 0;
        for (int y = ymin; y <= ymax; ++y) {
            if (!PassesEdge(v0, v1, x, y) || !PassesEdge(v1, v2, x, y) || !PassesEdge(v2, v0, x, y)) continue;
            PutTriangleDot(Xoff, Yoff, canvas, v0, v1, v2, area, x, y, keepDepth, places, top);
        }
    }
}

// The dots a triangle may write: its box held to the picture, to the pass's +-90 degrees near the
// viewer when sideLimited is set, and to the band. Empty when the triangle writes nothing.
struct TriangleBox {
    int xmin = 0, xmax = -1, ymin = 0, ymax = -1;
    double area = 0;
    bool Empty() const { return xmin > xmax || ymin > ymax || area == 0; }
};
TriangleBox BoxOf(const EngineSettings& settings, const Vertex& v0, const Vertex& v1, const Vertex& v2,
                  double nearCornerDistance, bool sideLimited, const BandCanvas& band) {
    TriangleBox box;
    int xmin = NearestInt(std::min({v0.x, v1.x, v2.x}));
    int xmax = NearestInt(std::max({v0.x, v1.x, v2.x}));
    int ymin = NearestInt(std::min({v0.y, v1.y, v2.y}));
    int ymax = NearestInt(std::max({v0.y, v1.y, v2.y}));
    xmin = std::max(xmin, settings.Xoff);
    ymin = std::max(ymin, settings.Yoff);
    xmax = std::min(xmax, settings.Xoff + settings.W - 1);
    ymax = std::min(ymax, settings.Yoff + settings.H - 1);
    if (sideLimited && nearCornerDistance < kSideLimitDistance) {
        double leftLimit = PictureXOfAzimuth(settings, -kHalfPi);
        double rightLimit = PictureXOfAzimuth(settings, kHalfPi);
        // On the right no dot past x(+90 degrees): where the north pass's right sweep meets the
        // south pass, the north pass's quads of the rows south of the eye face away from it near
        // the eye's parallel, so that past +90 degrees it sees only the farther ground and would
        // draw it over the near ground that the south pass, drawn before it, has drawn there.
        if (xmin < leftLimit - 1) xmin = NearestInt(leftLimit - 1);
        if (xmax > rightLimit) xmax = static_cast<int>(std::floor(rightLimit));
    }
    xmin = std::max(xmin, settings.Xoff + band.First());
    xmax = std::min(xmax, settings.Xoff + band.Last());
    if (xmin > xmax || ymin > ymax) return box;
    box = {xmin, xmax, ymin, ymax, std::abs(TwiceArea(v0.x, v0.y, v1.x, v1.y, v2.x, v2.y))};
    return box;
}

// Whether any dot of the box passes the three edges, found column by column as the fill finds them.
//
// Far away most triangles are slivers lower than a dot, and a column strictly inside a triangle's
// x range can pass only dots between its lowest and its highest corner: such a column crosses one
// edge that runs to the right (y >= its height) and one that runs to the left (y <= its height),
// neither near-vertical, and at a column between its ends an edge's height lies between its ends'
// heights, give or take a rounding far below kMargin. So when no row of the box lies within
// kMargin of the corners' heights, only the columns at the two ends of the range are tried.
bool AnyDotPasses(const Vertex& v0, const Vertex& v1, const Vertex& v2, const TriangleBox& box) {
    if (box.Empty()) return false;
    constexpr double kMargin = 0.01;
    const double lowest = std::min({v0.y, v1.y, v2.y}), highest = std::max({v0.y, v1.y, v2.y});
    const double left = std::min({v0.x, v1.x, v2.x}), right = std::max({v0.x, v1.x, v2.x});
    const bool rowsBetween = std::max<double>(box.ymin, std::ceil(lowest - kMargin)) <=
                             std::min<double>(box.ymax, std::floor(highest + kMargin));
    const RunEdge e0(v0, v1), e1(v1, v2), e2(v2, v0);
    auto passes = [&](int x) {
        double low = box.ymin, high = box.ymax;
        e0.Narrow(x, low, high);
        e1.Narrow(x, low, high);
        e2.Narrow(x, low, high);
        return low <= high;
    };
    // The columns tried: all of them, or those before left + kMargin and those after right - kMargin.
    int leftEnd = box.xmax, rightStart = box.xmax + 1;
    if (!rowsBetween) {
        // Both held to the box's columns (a place that is not a number leaves every column tried).
        leftEnd = static_cast<int>(std::min<double>(box.xmax, std::ceil(left + kMargin) - 1));
        rightStart = static_cast<int>(
            std::max<double>({static_cast<double>(box.xmin), std::floor(right - kMargin) + 1, leftEnd + 1.0}));
    }
    for (int x = box.xmin; x <= leftEnd; ++x)
        if (passes(x)) return true;
    for (int x = rightStart; x <= box.xmax; ++x)
        if (passes(x)) return true;
    return false;
}

void PaintTriangle(const Engine& engine, BandCanvas& canvas, const Vertex& v0, const Vertex& v1, const Vertex& v2,
                   const TriangleBox& box) {
    if (box.Empty()) return;
    const bool keepDepth = canvas.KeepsDepth();
    const EngineSettings& settings = engine.settings;
    if (engine.render.path == RenderPath::Fast)
        PaintTriangleByRuns(settings, canvas, v0, v1, v2, box.area, box.xmin, box.xmax, box.ymin, box.ymax, keepDepth);
    else PaintTrianglePerDot(settings, canvas, v0, v1, v2, box.area, box.xmin, box.xmax, box.ymin, box.ymax, keepDepth);
}

// Whether a quad can reach the picture: it is not wholly left, right or below it, and its near edge
// is not above its top.
bool QuadReachesThePicture(const EngineSettings& settings, const DrawnSample& FL, const DrawnSample& FR,
                           const DrawnSample& NL, const DrawnSample& NR) {
    const float xFL = static_cast<float>(PictureX(settings, FL)), yFL = static_cast<float>(PictureY(settings, FL));
    const float xFR = static_cast<float>(PictureX(settings, FR)), yFR = static_cast<float>(PictureY(settings, FR));
    const float xNL = static_cast<float>(PictureX(settings, NL)), yNL = static_cast<float>(PictureY(settings, NL));
    const float xNR = static_cast<float>(PictureX(settings, NR)), yNR = static_cast<float>(PictureY(settings, NR));
    const double left = settings.Xoff, right = settings.Xoff + settings.W;
    const double bottom = settings.Yoff, top = settings.Yoff + settings.H;
    if (left > xNR && left > xFR) return false;
    if (right <= xNL && right <= xFL) return false;
    if (bottom > yFL && bottom > yFR && bottom > yNL && bottom > yNR) return false;
    if (top <= yNR && top <= yNL) return false;
    return true;
}

// The natural scene's ground places below a curtain's edge: the edge's own place at its dot, and
// below it the ground between the edge and the eye, as level ground would lie, nearer the lower
// the dot.
struct CurtainPlaces {
    bool keep = false;
    double rowA = 0, columnA = 0, rowB = 0, columnB = 0, eyeRow = 0, eyeColumn = 0;
    CurtainPlaces(const Engine& engine, const BandCanvas& canvas, const DrawnSample& A, const DrawnSample& B)
        : keep(canvas.KeepsGroundPlaces()) {
        if (!keep) return;
        GridPositionOf(engine, A.latitude, A.longitude, rowA, columnA);
        GridPositionOf(engine, B.latitude, B.longitude, rowB, columnB);
        GridPositionOf(engine, engine.view->latitude, engine.view->longitude, eyeRow, eyeColumn);
    }
    // Column x of the picture, the edge at row edgeY (unshifted), share of the way from A to B,
    // the edge's distance.
    void Keep(const EngineSettings& settings, BandCanvas& canvas, int x, int yEdgeDot, double edgeY, double share,
              double distance) const {
        const double row = rowA + (rowB - rowA) * share, column = columnA + (columnB - columnA) * share;
        const double edgeElevation = (edgeY - settings.H / 2.0) / settings.Vs;
        for (int dotRow = 0; dotRow <= yEdgeDot - settings.Yoff; ++dotRow) {
            const double elevation = (dotRow + settings.Yoff - settings.H / 2.0) / settings.Vs;
            double nearer = 1;
            if (edgeElevation < 0 && elevation < edgeElevation) nearer = std::tan(edgeElevation) / std::tan(elevation);
            canvas.KeepGroundPlace(dotRow, x - settings.Xoff, static_cast<float>(eyeRow + (row - eyeRow) * nearer),
                                   static_cast<float>(eyeColumn + (column - eyeColumn) * nearer),
                                   static_cast<float>(edgeY - settings.Yoff));
            canvas.KeepDepth(dotRow, x - settings.Xoff, distance * nearer);
        }
    }
};

} // namespace

// A neighbour without data is taken like the row's end: the one-sided difference, so that the
// ground beside a place without data is not shaded as if it fell to the sea there.
EdgeSlopes SlopesAlong(const HeightRow& row, int c, int N, bool southPass, double hLeft, double hRight,
                       float seaLevel) {
    auto outside = [&](int column) { return IsNoData(static_cast<float>(At(row, column)), seaLevel); };
    if (!southPass)
        return {c <= 1 || outside(c - 2) ? hRight - hLeft : (hRight - At(row, c - 2)) / 2,
                c >= N - 1 || outside(c + 1) ? hRight - hLeft : (At(row, c + 1) - hLeft) / 2};
    return {c >= N - 2 || outside(c + 2) ? hLeft - hRight : (At(row, c + 2) - hRight) / 2,
            c <= 0 || outside(c - 1) ? hLeft - hRight : (hLeft - At(row, c - 1)) / 2};
}

bool IsLakeSurface(const DrawnSample& FL, const DrawnSample& FR, const DrawnSample& NL, const DrawnSample& NR) {
    double roughness = Nearest(std::abs(double(FL.height) - FR.height) + std::abs(double(NL.height) - NR.height) +
                               std::abs(double(FL.height) - NL.height) + std::abs(double(FR.height) - NR.height));
    if (roughness != 0) return false;
    double latitude = DegreesOf(FL.latitude), longitude = DegreesOf(FL.longitude);
    for (const LakeRow& lake : kLakeTable) {
        if (FL.height != lake.height) continue;
        switch (lake.condition) {
        case LakeCondition::None: return true;
        case LakeCondition::LongitudeBelow: return longitude < lake.limit;
        case LakeCondition::LongitudeAbove: return longitude > lake.limit;
        case LakeCondition::LatitudeAbove: return latitude > lake.limit;
        }
    }
    return false;
}

void FillQuad(const Engine& engine, BandCanvas& canvas, int c, const DrawnSample& FL, const DrawnSample& FR,
              const DrawnSample& NL, const DrawnSample& NR, QuadRows rows) {
    if (!QuadReachesThePicture(engine.settings, FL, FR, NL, NR)) return;
    const HeightRow& far = rows.far != nullptr ? *rows.far : *engine.terrain.farRow;
    const HeightRow& near = rows.near != nullptr ? *rows.near : *engine.terrain.nearRow;
    const int N = GridColumnCount(engine.terrain);
    const bool southPass = engine.view->passFlag != 0;
    const EdgeSlopes farSlopes = SlopesAlong(far, c, N, southPass, FL.height, FR.height, engine.settings.seaLevel);
    const EdgeSlopes nearSlopes = SlopesAlong(near, c, N, southPass, NL.height, NR.height, engine.settings.seaLevel);
    PaintQuad(engine, canvas, FL, FR, NL, NR, {farSlopes.left, farSlopes.right, nearSlopes.left, nearSlopes.right},
              CutAtTheSeam(engine, c));
}

bool PaintQuadMisses(const EngineSettings& settings, const BandCanvas& canvas, const DrawnSample& FL,
                     const DrawnSample& FR, const DrawnSample& NL, const DrawnSample& NR) {
    if (!QuadReachesThePicture(settings, FL, FR, NL, NR)) return true;
    const float xFL = static_cast<float>(PictureX(settings, FL)), xFR = static_cast<float>(PictureX(settings, FR));
    const float xNL = static_cast<float>(PictureX(settings, NL)), xNR = static_cast<float>(PictureX(settings, NR));
    // A quad whose dots all lie outside the band leaves the band as it is.
    return NearestInt(std::max({xFL, xFR, xNL, xNR})) < settings.Xoff + canvas.First() ||
           NearestInt(std::min({xFL, xFR, xNL, xNR})) > settings.Xoff + canvas.Last();
}

void PaintQuad(const Engine& engine, BandCanvas& canvas, const DrawnSample& FL, const DrawnSample& FR,
               const DrawnSample& NL, const DrawnSample& NR, const CornerSlopes& slopes, bool sideLimited) {
    const EngineSettings& settings = engine.settings;
    if (PaintQuadMisses(settings, canvas, FL, FR, NL, NR)) return;
    const float xFL = static_cast<float>(PictureX(settings, FL)), xFR = static_cast<float>(PictureX(settings, FR));
    const float xNL = static_cast<float>(PictureX(settings, NL)), xNR = static_cast<float>(PictureX(settings, NR));
    const float yFL = static_cast<float>(PictureY(settings, FL)), yFR = static_cast<float>(PictureY(settings, FR));
    const float yNL = static_cast<float>(PictureY(settings, NL)), yNR = static_cast<float>(PictureY(settings, NR));
    const double hFL = FL.height, hFR = FR.height, hNL = NL.height, hNR = NR.height;
    const double depth = engine.view->shadeDepth;
    const double sFL = slopes.FL / depth, sFR = slopes.FR / depth, sNL = slopes.NL / depth, sNR = slopes.NR / depth;

    const bool landsat = settings.sceneKind == SceneKind::Landsat;
    bool lake = false;
    auto colourOf = [&](const DrawnSample& corner, double slope, float y) {
        const GroundKind kind{.landsat = landsat, .water = corner.height <= settings.seaLevel, .lake = lake};
        return TerrainColour(settings, engine.sky, kind, corner, slope, settings.turbidity,
                             NearestInt(y - static_cast<float>(settings.Yoff)));
    };
    Vertex vFL{xFL, yFL, {}, FL.distance};
    Vertex vFR{xFR, yFR, {}, FR.distance};
    Vertex vNL{xNL, yNL, {}, NL.distance};
    Vertex vNR{xNR, yNR, {}, NR.distance};

    // The quad is cut along the diagonal whose ends differ less in height; each triangle is given
    // with the distance of the near corner that decides its side limit.
    struct Triangle {
        const Vertex *a, *b, *c;
        TriangleBox box;
    };
    Triangle first, second;
    if (std::abs(hFR - hNL) >= std::abs(hFL - hNR)) {
        first = {&vFL, &vNR, &vFR, BoxOf(settings, vFL, vNR, vFR, NR.distance, sideLimited, canvas)};
        second = {&vFL, &vNL, &vNR, BoxOf(settings, vFL, vNL, vNR, NR.distance, sideLimited, canvas)};
    } else {
        first = {&vFL, &vNL, &vFR, BoxOf(settings, vFL, vNL, vFR, NL.distance, sideLimited, canvas)};
        second = {&vNL, &vNR, &vFR, BoxOf(settings, vNL, vNR, vFR, NR.distance, sideLimited, canvas)};
    }
    // Far away most quads are smaller than a dot and write none: the fast path works out the
    // corners' colours only for a quad that writes a dot.
    if (engine.render.path == RenderPath::Fast) {
        const bool firstWrites = AnyDotPasses(*first.a, *first.b, *first.c, first.box);
        const bool secondWrites = AnyDotPasses(*second.a, *second.b, *second.c, second.box);
        if (!firstWrites && !secondWrites) return;
        if (!firstWrites) first.box = TriangleBox{};
        if (!secondWrites) second.box = TriangleBox{};
    }
    lake = IsLakeSurface(FL, FR, NL, NR);
    if (canvas.KeepsGroundPlaces()) {
        for (auto [vertex, corner] : {std::pair{&vFL, &FL}, {&vFR, &FR}, {&vNL, &NL}, {&vNR, &NR}})
            GridPositionOf(engine, corner->latitude, corner->longitude, vertex->gridRow, vertex->gridColumn);
    }
    vFL.colour = colourOf(FL, sFL, yFL);
    vFR.colour = colourOf(FR, sFR, yFR);
    vNL.colour = colourOf(NL, sNL, yNL);
    vNR.colour = colourOf(NR, sNR, yNR);
    PaintTriangle(engine, canvas, *first.a, *first.b, *first.c, first.box);
    PaintTriangle(engine, canvas, *second.a, *second.b, *second.c, second.box);
}

void DrawCurtain(const Engine& engine, BandCanvas& canvas, int c, const DrawnSample& A, const DrawnSample& B,
                 QuadRows rows) {
    const EngineSettings& settings = engine.settings;
    const double xA = PictureX(settings, A), yA = PictureY(settings, A);
    const double xB = PictureX(settings, B), yB = PictureY(settings, B);
    if (settings.Xoff - 1 >= xB || settings.Xoff + settings.W <= xA) return;
    if (yA <= settings.Yoff - 1 && yB <= settings.Yoff - 1) return;
    if (std::abs(xA - xB) <= 1.0) return;

    const HeightRow& near = rows.near != nullptr ? *rows.near : *engine.terrain.nearRow;
    const int N = GridColumnCount(engine.terrain);
    const EdgeSlopes slopes =
        SlopesAlong(near, c, N, engine.view->passFlag != 0, A.height, B.height, engine.settings.seaLevel);
    const double sA = slopes.left / engine.view->shadeDepth, sB = slopes.right / engine.view->shadeDepth;

    const bool water = A.height <= settings.seaLevel;
    const bool landsat = settings.sceneKind == SceneKind::Landsat;
    // Columns outside the picture paint nothing, so the walk keeps to the picture's columns.
    const int xFirst = std::max(NearestInt(std::min(xA, xB)), settings.Xoff + canvas.First());
    const int xLast = std::min(NearestInt(std::max(xA, xB)), settings.Xoff + canvas.Last());
    const bool keepDepth = canvas.KeepsDepth();
    CurtainPlaces places(engine, canvas, A, B);
    for (int x = xFirst; x <= xLast; ++x) {
        int y = NearestInt(((xB - x) * yA + (x - xA) * yB) / (xB - xA));
        if (y < settings.Yoff) continue;
        // An edge above the picture's top hides the whole column: the ground below it fills it.
        y = std::min(y, settings.Yoff + settings.H - 1);
        if (x < settings.Xoff || x > settings.Xoff + settings.W - 1) continue;
        const GroundKind kind{.landsat = landsat, .water = water, .lake = false};
        TerrainRgb cA = TerrainColour(settings, engine.sky, kind, A, sA, settings.turbidity, y - settings.Yoff);
        TerrainRgb cB = TerrainColour(settings, engine.sky, kind, B, sB, settings.turbidity, y - settings.Yoff);
        auto mix = [&](int a, int b) { return NearestInt(((xB - x) * a + (x - xA) * b) / (xB - xA)); };
        int red = mix(cA.red, cB.red), green = mix(cA.green, cB.green), blue = mix(cA.blue, cB.blue);
        for (int row = 0; row <= y - settings.Yoff; ++row) canvas.PutPixel(row, x - settings.Xoff, red, green, blue);
        if (places.keep) {
            places.Keep(settings, canvas, x, y, ((xB - x) * yA + (x - xA) * yB) / (xB - xA), (x - xA) / (xB - xA),
                        ((xB - x) * A.distance + (x - xA) * B.distance) / (xB - xA));
            continue;
        }
        if (keepDepth) {
            const double metres = ((xB - x) * A.distance + (x - xA) * B.distance) / (xB - xA);
            for (int row = 0; row <= y - settings.Yoff; ++row) canvas.KeepDepth(row, x - settings.Xoff, metres);
        }
    }
}

} // namespace kestal
