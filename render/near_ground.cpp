#include "render/near_ground.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "core/band_canvas.h"
#include "core/height_columns.h"
#include "render/surface_fill.h"
#include "render/view_geometry.h"

namespace kestal {
namespace {

constexpr double kFinestPiece = 0.5;    // metres: the pieces next to the eye
constexpr double kPieceGrowth = 0.15;   // each piece this much longer than its distance from the eye
constexpr double kCoarsestPiece = 0.25; // grid steps: the longest pieces

} // namespace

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
    // Pieces shorter than the finest are merged into their neighbours; nodes and the eye stay. The
    // eye stays whatever lies next to it: an eye within half a piece after a node (an eye on a
    // whole column of the 30" grid, a hair beyond the node) takes the node's place, which the
    // drawing of the pieces round the eye needs.
    std::vector<double> kept;
    auto fixedPlace = [&](double place) { return place == eye || place == std::floor(place); };
    for (double place : places) {
        if (!kept.empty() && place - kept.back() < finest / 2) {
            if (place == eye || (fixedPlace(place) && !fixedPlace(kept.back()))) kept.back() = place;
            continue;
        }
        kept.push_back(place);
    }
    return kept;
}

namespace {

class NearGroundSurface {
public:
    NearGroundSurface(const Engine& engine, const NearGround& ground) : engine_(engine), ground_(ground) {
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

    // Whether every node of the grid cell that holds a place has data.
    bool CellHasData(double row, double column) const {
        const int i = std::clamp(static_cast<int>(std::floor(row)) - ground_.firstRow, 0, ground_.size - 2);
        const int j = std::clamp(static_cast<int>(std::floor(column)) - ground_.firstColumn, 0, ground_.size - 2);
        const float seaLevel = engine_.settings.seaLevel;
        for (int di = 0; di <= 1; ++di)
            for (int dj = 0; dj <= 1; ++dj)
                if (IsNoData(static_cast<float>(Node(i + di, j + dj)), seaLevel)) return false;
        return true;
    }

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
        return (1 - u) * ((1 - v) * Node(i, j) + v * Node(i, j + 1)) +
               u * ((1 - v) * Node(i + 1, j) + v * Node(i + 1, j + 1));
    }

    // 0 at the eye, 1 on the square's edge, growing linearly along every line from the eye.
    double ShareOfTheWayOut(double row, double column) const {
        auto share = [](double at, double eye, double low, double high) {
            return at >= eye ? (at - eye) / (high - eye) : (eye - at) / (eye - low);
        };
        return std::max(share(row, eyeRow_, rowLow_, rowHigh_), share(column, eyeColumn_, columnLow_, columnHigh_));
    }

    const Engine& engine_;
    const NearGround& ground_;
    double eyeRow_ = 0, eyeColumn_ = 0, lift_ = 0;
    int rowLow_ = 0, rowHigh_ = 0, columnLow_ = 0, columnHigh_ = 0;
};

// The pieces of a pass's half of the near ground: their lines from far to near, their columns,
// the samples of every line at every column, and where the eye lies among them.
struct NearPieces {
    const std::vector<double>& lines;
    const std::vector<double>& columns;
    const std::vector<std::vector<TerrainSample>>& samples;
    std::size_t eyeIndex;
    double eyeRow;
    bool north;
};

// Paints the pieces into one band of the picture: all of them, in the same order in every band.
void PaintNearPieces(const Engine& engine, BandCanvas& canvas, const NearGroundSurface& surface,
                     const NearPieces& pieces) {
    const std::vector<double>& lines = pieces.lines;
    const std::vector<double>& columns = pieces.columns;
    const std::vector<std::vector<TerrainSample>>& lineSamples = pieces.samples;
    const std::size_t eyeIndex = pieces.eyeIndex;
    const double eyeRow = pieces.eyeRow;
    const bool north = pieces.north;
    const double farthest = engine.view->farthestDistance;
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
                // Nothing is drawn where the data hold no height, as the sweep draws nothing there.
                if (!surface.CellHasData(std::min(farRow, nearRow), west)) return;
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
                        if (std::abs(std::abs(corner->azimuth) - std::numbers::pi / 2) >= std::numbers::pi / 4) return;
                }
                // A piece that PaintQuad leaves out (most lie beside the band) needs no slopes.
                if (!touchesEye && PaintQuadMisses(engine.settings, canvas, FL, FR, NL, NR)) return;
                CornerSlopes slopes{surface.Slope(farRow, left), surface.Slope(farRow, right),
                                    surface.Slope(nearRow, left), surface.Slope(nearRow, right)};
                if (!touchesEye) {
                    PaintQuad(engine, canvas, FL, FR, NL, NR, slopes, true);
                    return;
                }
                // A piece with the eye's own foot as a corner has no shape in the picture: the
                // ground below its two outer edges is painted down to the picture's bottom instead.
                auto dropBelow = [&](const TerrainSample& A, const TerrainSample& B, double slopeA, double slopeB) {
                    TerrainSample lowA = A, lowB = B;
                    lowA.elevation = lowB.elevation = -std::numbers::pi;
                    PaintQuad(engine, canvas, A, B, lowA, lowB, {slopeA, slopeB, slopeA, slopeB}, true);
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

} // namespace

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
    const NearPieces pieces{lines, columns, lineSamples, eyeIndex, eyeRow, north};
    const int W = std::max(engine.settings.W, 1);
    const int bands = std::clamp(threads, 1, W);
    std::vector<BandCanvas> canvases;
    canvases.reserve(static_cast<std::size_t>(bands));
    for (int b = 0; b < bands; ++b) canvases.push_back(PictureCanvas(engine, b * W / bands, (b + 1) * W / bands - 1));
    const Engine& drawing = engine;
#pragma omp parallel for num_threads(threads) schedule(dynamic)
    for (int b = 0; b < bands; ++b) PaintNearPieces(drawing, canvases[static_cast<std::size_t>(b)], surface, pieces);
}

} // namespace kestal
