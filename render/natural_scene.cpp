#include "render/natural_scene.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <numeric>
#include <vector>

#include "core/band_canvas.h"
#include "core/depth_plane.h"
#include "render/row_samples.h"
#include "render/view_geometry.h"
#include "sky/physical_sky.h"
#include "terrain/row_assembly.h"

namespace kestal {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180;
constexpr double kEarthRadius = 6371000; // metres, for the grid's spacing
// The height grid keeps at most this many nodes; a larger view keeps every second node (or third ...).
constexpr long long kMostGridNodes = 6'000'000;
// Metres of ground around the farthest distance that may cast a shadow into the view.
constexpr double kShadowMargin = 6000;
// Metres: the farthest ground the grid holds.
constexpr double kFarthestGround = 300000;

// The ground cover, one row per kind of ground: the reflectance of red, green and blue.
enum Cover : std::uint8_t {
    Evergreen,
    BroadleafInLeaf,
    BroadleafInSpring,
    BroadleafInAutumn,
    BroadleafBare,
    FieldsAndTowns,
    AlpineScrub,
    VolcanicScree,
    BareRock,
    Snow
};
constexpr GroundCover kCovers[] = {
    {"evergreen forest", {0.022f, 0.045f, 0.018f}},
    {"broadleaf forest in leaf", {0.032f, 0.075f, 0.020f}},
    {"broadleaf forest in spring", {0.060f, 0.115f, 0.030f}},
    {"broadleaf forest in autumn", {0.115f, 0.062f, 0.028f}},
    {"bare broadleaf forest", {0.072f, 0.062f, 0.050f}},
    {"fields and towns", {0.088f, 0.092f, 0.068f}},
    {"alpine scrub", {0.062f, 0.070f, 0.042f}},
    {"volcanic scree", {0.082f, 0.064f, 0.056f}},
    {"bare rock", {0.135f, 0.125f, 0.115f}},
    {"snow", {0.780f, 0.800f, 0.840f}},
};
// Where the covers change, metres and degrees of slope; the tree line of central Japan.
constexpr double kTreeLine = 2500;     // forest ends, alpine scrub begins
constexpr double kScrubTop = 2800;     // scrub ends, bare scree begins
constexpr double kSubalpine = 1600;    // above it the forest is evergreen
constexpr double kLowland = 350;       // below it level ground is fields and towns
constexpr double kLevelSlope = 4;      // degrees: ground this level is farmed or built on
constexpr double kCliffSlope = 42;     // degrees: ground this steep is bare rock and holds no snow
constexpr double kNorthSnowDrop = 250; // metres: the snow line on slopes facing north is this much lower

// Water: the reflectance of its body below the surface.
constexpr std::array<float, 3> kWaterBody{0.010f, 0.022f, 0.028f};

double SmoothStep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

void Mix(std::array<float, 3>& colour, const std::array<float, 3>& other, double weight) {
    for (std::size_t c = 0; c < 3; ++c) colour[c] = static_cast<float>(colour[c] + (other[c] - colour[c]) * weight);
}
const std::array<float, 3>& CoverAlbedo(Cover cover) { return kCovers[cover].albedo; }

Cover BroadleafOf(int month) {
    if (month >= 4 && month <= 5) return BroadleafInSpring;
    if (month >= 6 && month <= 9) return BroadleafInLeaf;
    if (month >= 10 && month <= 11) return BroadleafInAutumn;
    return BroadleafBare;
}

// Value noise tied to the ground: a lattice of hashed values at whole metres / wavelength,
// interpolated smoothly.
float LatticeValue(std::int64_t x, std::int64_t y, std::uint32_t seed) {
    std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ULL ^
                      static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4FULL ^ seed * 0x165667B19E3779F9ULL;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    return static_cast<float>(h & 0xFFFFFFULL) / static_cast<float>(0xFFFFFF) * 2 - 1;
}
double ValueNoise(double x, double y, std::uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
    double tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const double a = LatticeValue(ix, iy, seed), b = LatticeValue(ix + 1, iy, seed);
    const double c = LatticeValue(ix, iy + 1, seed), d = LatticeValue(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}
// The ground's variation at (east, north) metres in octaves of wavelengths from 1600 metres down,
// a quarter each time, each -1..1; an octave fades out where a dot's footprint (metres) comes near its
// wavelength, so that far ground keeps only the variation a dot can show and near ground shows
// its grain.
constexpr int kOctaves = 7;
std::array<double, kOctaves> GroundOctaves(double east, double north, double footprint) {
    std::array<double, kOctaves> octave{};
    // The octaves' wavelengths and their reciprocals, so that a dot divides once.
    constexpr double kLongest = 1600;
    const double perFootprint = 1 / (2.5 * footprint);
    double wavelength = kLongest, perWavelength = 1 / kLongest;
    for (std::size_t k = 0; k < kOctaves; ++k, wavelength /= 4, perWavelength *= 4) {
        const double fade = std::clamp(wavelength * perFootprint - 1, 0.0, 1.0);
        if (!(fade > 0)) break; // the shorter octaves fade sooner
        octave[k] = fade * ValueNoise(east * perWavelength, north * perWavelength, static_cast<std::uint32_t>(k + 1));
    }
    return octave;
}

// The natural scene's grid: place, height and slope, water and shadow at a place of the drawing's grid.
struct GroundGrid {
    const NaturalScene& natural;
    int stride;
    float At(int i, int j) const {
        i = std::clamp(i, 0, natural.rows - 1);
        j = std::clamp(j, 0, natural.columns - 1);
        return natural.heights[static_cast<std::size_t>(i) * static_cast<std::size_t>(natural.columns) +
                               static_cast<std::size_t>(j)];
    }
};

struct GroundPoint {
    double height = 0;
    double east = 0, north = 0; // slope: rise per metre toward the east and the north
    double water = 0;           // 0..1
    double shadowDepth = 0;     // metres
    bool inGrid = false;
};

std::size_t NodeIndex(const NaturalScene& natural, int i, int j) {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(natural.columns) + static_cast<std::size_t>(j);
}

GroundPoint GroundAt(const NaturalScene& natural, int stride, double gridRow, double gridColumn) {
    GroundPoint point;
    if (natural.rows < 2 || natural.columns < 2) return point;
    const double u = (gridRow - natural.firstRow) / stride, v = (gridColumn - natural.firstColumn) / stride;
    if (!(u >= 0 && v >= 0 && u <= natural.rows - 1 && v <= natural.columns - 1)) return point;
    point.inGrid = true;
    const int i = std::min(static_cast<int>(u), natural.rows - 2),
              j = std::min(static_cast<int>(v), natural.columns - 2);
    const double fu = u - i, fv = v - j;
    const GroundGrid grid{natural, stride};
    double height = 0, east = 0, north = 0, water = 0, shadow = 0;
    for (int di = 0; di <= 1; ++di) {
        for (int dj = 0; dj <= 1; ++dj) {
            const double w = (di != 0 ? fu : 1 - fu) * (dj != 0 ? fv : 1 - fv);
            const int ni = i + di, nj = j + dj;
            height += w * grid.At(ni, nj);
            east += w * (grid.At(ni, nj + 1) - grid.At(ni, nj - 1));
            north += w * (grid.At(ni + 1, nj) - grid.At(ni - 1, nj));
            const std::size_t node = NodeIndex(natural, ni, nj);
            water += w * natural.water[node];
            shadow += w * natural.shadowDepth[node];
        }
    }
    point.height = height;
    point.east = east / (2 * natural.columnMetres);
    point.north = north / (2 * natural.rowMetres);
    point.water = water;
    point.shadowDepth = shadow;
    return point;
}

// Far views of a fine grid keep every second node: the light of a slope 100 m across is all a dot
// of ground some kilometres away shows.
int GridStride(long long rows, long long columns, double nodeMetres, double farthest) {
    int stride = nodeMetres < 80 && farthest > 30000 ? 2 : 1;
    while ((rows / stride + 1) * (columns / stride + 1) > kMostGridNodes) ++stride;
    return stride;
}

// Water: nodes joined to a neighbour of the same height (within a few centimetres) into patches;
// a patch of some extent whose heights all lie within a metre is a lake or the sea.
void FindWater(NaturalScene& natural) {
    constexpr float kSameHeight = 0.06f; // metres
    const int rows = natural.rows, columns = natural.columns;
    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    natural.water.assign(count, 0);
    if (count == 0) return;
    std::vector<std::uint32_t> parent(count);
    std::iota(parent.begin(), parent.end(), 0U);
    auto find = [&](std::uint32_t a) {
        while (parent[a] != a) {
            parent[a] = parent[parent[a]];
            a = parent[a];
        }
        return a;
    };
    auto join = [&](std::size_t a, std::size_t b) {
        if (std::abs(natural.heights[a] - natural.heights[b]) > kSameHeight) return;
        const std::uint32_t ra = find(static_cast<std::uint32_t>(a)), rb = find(static_cast<std::uint32_t>(b));
        if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
    };
    // Only nodes level with all four neighbours can be water (a level line across a slope is not);
    // on most ground there are few.
    std::vector<std::uint8_t> level(count, 0);
    auto same = [&](std::size_t a, std::size_t b) {
        return std::abs(natural.heights[a] - natural.heights[b]) <= kSameHeight;
    };
    const auto across = static_cast<std::size_t>(columns);
    for (int i = 1; i + 1 < rows; ++i) {
        for (int j = 1; j + 1 < columns; ++j) {
            const std::size_t node = NodeIndex(natural, i, j);
            if (same(node, node - 1) && same(node, node + 1) && same(node, node - across) && same(node, node + across))
                level[node] = 1;
        }
    }
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            const std::size_t node = NodeIndex(natural, i, j);
            if (level[node] == 0) continue;
            if (j + 1 < columns && level[node + 1] != 0) join(node, node + 1);
            if (i + 1 < rows && level[node + static_cast<std::size_t>(columns)] != 0)
                join(node, node + static_cast<std::size_t>(columns));
        }
    }
    std::vector<std::uint32_t> size(count, 0);
    std::vector<float> low(count, std::numeric_limits<float>::max()), high(count, std::numeric_limits<float>::lowest());
    for (std::size_t node = 0; node < count; ++node) {
        if (level[node] == 0) continue;
        const std::uint32_t root = find(static_cast<std::uint32_t>(node));
        ++size[root];
        low[root] = std::min(low[root], natural.heights[node]);
        high[root] = std::max(high[root], natural.heights[node]);
    }
    // A patch of at least two hectares and three nodes.
    const double nodeArea = natural.rowMetres * natural.columnMetres;
    const auto fewest = static_cast<std::uint32_t>(std::max(3.0, std::ceil(20000 / nodeArea)));
    for (std::size_t node = 0; node < count; ++node) {
        if (level[node] == 0) continue;
        const std::uint32_t root = find(static_cast<std::uint32_t>(node));
        natural.water[node] = size[root] >= fewest && high[root] - low[root] <= 1.0f ? 1 : 0;
    }
    // The shore: a node level with a neighbouring water node is water too.
    std::vector<std::uint8_t> shore(count, 0);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            const std::size_t node = NodeIndex(natural, i, j);
            if (natural.water[node] != 0) continue;
            auto wet = [&](std::size_t other) { return natural.water[other] != 0 && same(node, other); };
            if ((j > 0 && wet(node - 1)) || (j + 1 < columns && wet(node + 1)) || (i > 0 && wet(node - across)) ||
                (i + 1 < rows && wet(node + across)))
                shore[node] = 1;
        }
    }
    for (std::size_t node = 0; node < count; ++node)
        natural.water[node] = static_cast<std::uint8_t>(natural.water[node] | shore[node]);
}

// Shadows: the light grazing the ground is carried from the sun's side across the grid, one line
// of nodes after another; it sinks by the sun's elevation over each step, and a node below it lies
// in the shadow of the ground toward the sun by the depth kept.
void FindShadows(NaturalScene& natural) {
    const int rows = natural.rows, columns = natural.columns;
    natural.shadowDepth.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), 0.0f);
    if (rows < 2 || columns < 2) return;
    if (natural.sunAltitude <= 0) {
        std::fill(natural.shadowDepth.begin(), natural.shadowDepth.end(), 1e6f);
        return;
    }
    const double tanAltitude = std::tan(natural.sunAltitude);
    // Toward the sun, in grid steps per metre.
    const double toColumns = std::sin(natural.sunAzimuth) / natural.columnMetres;
    const double toRows = std::cos(natural.sunAzimuth) / natural.rowMetres;
    std::vector<float> light(natural.heights); // the grazing light's height at each node
    if (std::abs(toColumns) >= std::abs(toRows)) {
        const int step = toColumns > 0 ? 1 : -1;               // the next node toward the sun
        const double across = toRows / std::abs(toColumns);    // rows per column step toward the sun
        const double drop = tanAltitude / std::abs(toColumns); // metres the light sinks over a step
        const int first = step > 0 ? columns - 2 : 1, last = step > 0 ? -1 : columns;
        for (int j = first; j != last; j -= step) {
            for (int i = 0; i < rows; ++i) {
                const double u = i + across;
                if (u < 0 || u > rows - 1) continue;
                const int i0 = std::min(static_cast<int>(u), rows - 2);
                const double f = u - i0;
                const double upstream = light[NodeIndex(natural, i0, j + step)] * (1 - f) +
                                        light[NodeIndex(natural, i0 + 1, j + step)] * f - drop;
                const std::size_t node = NodeIndex(natural, i, j);
                if (upstream > natural.heights[node]) {
                    light[node] = static_cast<float>(upstream);
                    natural.shadowDepth[node] = static_cast<float>(upstream - natural.heights[node]);
                }
            }
        }
    } else {
        const int step = toRows > 0 ? 1 : -1;
        const double across = toColumns / std::abs(toRows);
        const double drop = tanAltitude / std::abs(toRows);
        const int first = step > 0 ? rows - 2 : 1, last = step > 0 ? -1 : rows;
        for (int i = first; i != last; i -= step) {
            for (int j = 0; j < columns; ++j) {
                const double v = j + across;
                if (v < 0 || v > columns - 1) continue;
                const int j0 = std::min(static_cast<int>(v), columns - 2);
                const double f = v - j0;
                const double upstream = light[NodeIndex(natural, i + step, j0)] * (1 - f) +
                                        light[NodeIndex(natural, i + step, j0 + 1)] * f - drop;
                const std::size_t node = NodeIndex(natural, i, j);
                if (upstream > natural.heights[node]) {
                    light[node] = static_cast<float>(upstream);
                    natural.shadowDepth[node] = static_cast<float>(upstream - natural.heights[node]);
                }
            }
        }
    }
}

int StrideOf(const NaturalScene& natural) { return natural.rows > 0 ? std::max(1, natural.stride) : 1; }

} // namespace

std::array<float, 3> GroundAlbedo(double height, double slope, double facesNorth, int month, double snowLine,
                                  double detail) {
    const double slopeDegrees = slope / kDegree;
    // Forest: evergreen and broadleaf mixed by place, evergreen only high up.
    std::array<float, 3> colour = CoverAlbedo(BroadleafOf(month));
    const double evergreen =
        std::clamp(0.45 - 0.35 * detail + SmoothStep(kSubalpine - 300, kSubalpine + 200, height), 0.0, 1.0);
    Mix(colour, CoverAlbedo(Evergreen), evergreen);
    // Level low ground is farmed and built on.
    Mix(colour, CoverAlbedo(FieldsAndTowns),
        SmoothStep(kLevelSlope + 2, kLevelSlope - 2, slopeDegrees) *
            SmoothStep(kLowland + 150, kLowland - 150, height));
    // Above the tree line scrub, then bare scree.
    const double line = kTreeLine + 120 * detail;
    Mix(colour, CoverAlbedo(AlpineScrub), SmoothStep(line - 150, line + 100, height));
    Mix(colour, CoverAlbedo(VolcanicScree), SmoothStep(kScrubTop - 150 + 100 * detail, kScrubTop + 150, height));
    // Cliffs are bare rock.
    Mix(colour, CoverAlbedo(BareRock), SmoothStep(kCliffSlope - 8, kCliffSlope + 6, slopeDegrees));
    // Snow above the season's line, lower where the slope faces north, and only where the slope holds it.
    const double snowAt = snowLine - kNorthSnowDrop * facesNorth * std::min(1.0, slopeDegrees / 10) + 150 * detail;
    const double snow =
        SmoothStep(snowAt - 60, snowAt + 60, height) * SmoothStep(kCliffSlope + 4, kCliffSlope - 10, slopeDegrees);
    Mix(colour, CoverAlbedo(Snow), snow);
    return colour;
}

void PrepareNaturalGround(Engine& engine) {
    NaturalScene& natural = engine.natural;
    if (!natural.active || !engine.view) return;
    const EngineSettings& settings = engine.settings;
    TerrainState& terrain = engine.terrain;
    const ViewSpec& view = *engine.view;
    if (!KeepsDepth(engine.picture)) AllocateDepthPlane(engine.picture, settings.H);
    natural.width = settings.W;
    natural.height = settings.H;
    const std::size_t dots =
        static_cast<std::size_t>(std::max(settings.W, 0)) * static_cast<std::size_t>(std::max(settings.H, 0));
    natural.gridRow.assign(dots, 0.0f);
    natural.gridColumn.assign(dots, 0.0f);
    natural.edgeTop.assign(dots, 0.0f);

    // The grid's spacing at the viewpoint.
    double eyeRow = 0, eyeColumn = 0;
    GridPositionOf(engine, view.latitude, view.longitude, eyeRow, eyeColumn);
    natural.eyeRow = eyeRow;
    natural.eyeColumn = eyeColumn;
    double latitude0 = 0, longitude0 = 0, latitude1 = 0, longitude1 = 0;
    GridPlace(engine, eyeRow, eyeColumn, latitude0, longitude0);
    GridPlace(engine, eyeRow + 1, eyeColumn + 1, latitude1, longitude1);
    const double rowMetres = std::max(1.0, kEarthRadius * (latitude1 - latitude0) * kDegree);
    const double columnMetres =
        std::max(1.0, kEarthRadius * std::cos(view.latitude) * (longitude1 - longitude0) * kDegree);

    // The ground the picture can show, a box round the eye and the picture's sector out to the
    // farthest distance, and round it the ground that may cast a shadow into it.
    const double half = std::min(view.horizontalAngle / 2 + 5, 180.0) * kDegree;
    // Ground beyond kFarthestGround keeps no grid: a dot of it is lit as level ground.
    double reach = view.farthestDistance;
    if (!(reach < kFarthestGround)) reach = kFarthestGround;
    if (!(reach > 0)) reach = 0;
    double west = 0, eastMost = 0, south = 0, northMost = 0;
    for (int k = 0; k <= 36; ++k) {
        const double bearing = engine.natural.centreBearing - half + 2 * half * k / 36;
        const double e = reach * std::sin(bearing), n = reach * std::cos(bearing);
        west = std::min(west, e);
        eastMost = std::max(eastMost, e);
        south = std::min(south, n);
        northMost = std::max(northMost, n);
    }
    const int columnCount = GridColumnCount(terrain);
    const auto rowOf = [&](double metres) { return static_cast<long long>(std::floor(eyeRow + metres / rowMetres)); };
    const auto columnOf = [&](double metres) {
        return static_cast<long long>(std::floor(eyeColumn + metres / columnMetres));
    };
    const long long firstRow = std::max(0LL, rowOf(south - kShadowMargin));
    const long long lastRow = rowOf(northMost + kShadowMargin) + 1;
    const long long firstColumn = std::max(0LL, columnOf(west - kShadowMargin));
    const long long lastColumn =
        std::min(static_cast<long long>(columnCount) - 1, columnOf(eastMost + kShadowMargin) + 1);
    if (lastRow < firstRow || lastColumn < firstColumn) return;
    const int stride =
        GridStride(lastRow - firstRow + 1, lastColumn - firstColumn + 1, std::min(rowMetres, columnMetres), reach);
    natural.stride = stride;
    natural.firstRow = static_cast<int>(firstRow);
    natural.firstColumn = static_cast<int>(firstColumn);
    natural.rows = static_cast<int>((lastRow - firstRow) / stride + 1);
    natural.columns = static_cast<int>((lastColumn - firstColumn) / stride + 1);
    natural.rowMetres = rowMetres * stride;
    natural.columnMetres = columnMetres * stride;
    natural.heights.assign(static_cast<std::size_t>(natural.rows) * static_cast<std::size_t>(natural.columns), 0.0f);
    HeightRow row{};
    for (int i = 0; i < natural.rows; ++i) {
        if (engine.stopRequested != 0) return;
        AssembleRow(engine, natural.firstRow + i * stride, row);
        for (int j = 0; j < natural.columns; ++j)
            natural.heights[NodeIndex(natural, i, j)] =
                row[static_cast<std::size_t>(natural.firstColumn + j * stride + 1)];
    }
    FindWater(natural);
    FindShadows(natural);
}

namespace {

// The share of the line of sight from the eye to the ground at (gridRow, gridColumn, height) that
// the sun lights: the air in the shadow of the terrain scatters no sunlight into it.
double LitShare(const NaturalScene& natural, int stride, double gridRow, double gridColumn, double height) {
    if (natural.rows < 2 || natural.columns < 2) return 1;
    constexpr int kSamples = 4;
    int lit = 0;
    for (int k = 0; k < kSamples; ++k) {
        const double f = (k + 0.5) / kSamples;
        const double u = (natural.eyeRow + (gridRow - natural.eyeRow) * f - natural.firstRow) / stride;
        const double v = (natural.eyeColumn + (gridColumn - natural.eyeColumn) * f - natural.firstColumn) / stride;
        if (!(u >= 0 && v >= 0 && u <= natural.rows - 1 && v <= natural.columns - 1)) {
            ++lit;
            continue;
        }
        const int i = std::min(static_cast<int>(u), natural.rows - 2),
                  j = std::min(static_cast<int>(v), natural.columns - 2);
        const double fu = u - i, fv = v - j;
        double light = 0;
        for (int di = 0; di <= 1; ++di)
            for (int dj = 0; dj <= 1; ++dj) {
                const std::size_t node = NodeIndex(natural, i + di, j + dj);
                light += (di != 0 ? fu : 1 - fu) * (dj != 0 ? fv : 1 - fv) *
                         (natural.heights[node] + natural.shadowDepth[node]);
            }
        if (natural.eyeHeight + (height - natural.eyeHeight) * f >= light) ++lit;
    }
    return static_cast<double>(lit) / kSamples;
}

// atan(x) for x >= 0 within 0.005 radians.
double QuickArcTan(double x) {
    if (x <= 1) return x / (1 + 0.28 * x * x);
    return kPi / 2 - (1 / x) / (1 + 0.28 / (x * x));
}

// The sun's direction as east, north and up.
struct SunVector {
    double x, y, z;
};

// The colour of one ground dot, as radiance.
Radiance GroundRadiance(const NaturalScene& natural, const EngineSettings& settings, const SunVector& sunVector,
                        double gridRow, double gridColumn, double distance, const Look& look, const AirRow& airRow) {
    const int stride = StrideOf(natural);
    const GroundPoint ground = GroundAt(natural, stride, gridRow, gridColumn);
    const double east = gridColumn * natural.columnMetres / stride, north = gridRow * natural.rowMetres / stride;
    const double footprint = std::max(distance / settings.Hs, 0.05);
    const std::array<double, kOctaves> octave = GroundOctaves(east, north, footprint);
    // The ground's normal, bent a little by its finer grain near the viewer.
    double nx = -ground.east + 0.10 * octave[4] - 0.05 * octave[3] + 0.12 * octave[5] - 0.1 * octave[6];
    double ny = -ground.north + 0.06 * octave[3] - 0.08 * octave[4] - 0.1 * octave[5] + 0.12 * octave[6];
    double nz = 1;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    nx /= length;
    ny /= length;
    nz /= length;
    const double rise = std::sqrt(ground.east * ground.east + ground.north * ground.north);
    const double slope = QuickArcTan(rise);
    const double facesNorth = rise > 0 ? -ground.north / rise : 0; // the cosine of the aspect

    const double detail =
        std::clamp(0.55 * octave[0] + 0.35 * octave[1] + 0.25 * octave[2] + 0.15 * octave[3], -1.0, 1.0);
    std::array<float, 3> albedo =
        GroundAlbedo(ground.height, slope, facesNorth, natural.month, natural.snowLine, detail);
    const double shade =
        1 + 0.12 * octave[2] - 0.15 * octave[3] + 0.15 * octave[4] + 0.15 * octave[5] + 0.2 * octave[6];
    for (float& a : albedo) a = static_cast<float>(a * shade);

    const double sx = sunVector.x, sy = sunVector.y, sz = sunVector.z;
    const double lit = std::clamp(1 - ground.shadowDepth / (2 + 0.02 * natural.columnMetres), 0.0, 1.0);
    const double facing = std::max(0.0, nx * sx + ny * sy + nz * sz) * lit;
    const Radiance sun = SunlightAt(natural, ground.height);
    // The sky's light on the slope: the half of the sky it faces, more of the sunward half when it
    // faces the sun's azimuth.
    const double horizontal = std::sqrt(sx * sx + sy * sy);
    const double towardSun = horizontal > 0 ? (nx * sx + ny * sy) / horizontal : 0;
    const double skyShare = (1 + nz) / 2;

    Radiance light{};
    for (std::size_t c = 0; c < 3; ++c) {
        const double sunward = natural.sunwardSky[c], away = natural.skyIrradiance[c] - sunward;
        const double sky = skyShare * (sunward * (1 + towardSun) + away * (1 - towardSun));
        const double irradiance = sun[c] * facing + sky;
        light[c] = static_cast<float>(albedo[c] / kPi * irradiance);
    }
    if (ground.water > 0) {
        // Water mirrors the sky, more so at a grazing look (Schlick's Fresnel term), over its dark body.
        const double grazing = std::max(std::sin(-look.elevation), 0.0);
        const double fresnel = 0.02 + 0.98 * std::pow(1 - grazing, 5);
        Look up = LookOf(std::max(-look.elevation, 0.002), look.azimuthFromSun);
        up.cosElevation = look.cosElevation;
        up.sinElevation = std::max(-look.sinElevation, 0.002);
        const Radiance mirrored = SkyLight(natural, up);
        for (std::size_t c = 0; c < 3; ++c) {
            const double body = kWaterBody[c] / kPi * (sun[c] * sz * lit + natural.skyIrradiance[c]);
            const double surface = fresnel * mirrored[c] + (1 - fresnel) * body;
            light[c] = static_cast<float>(light[c] + (surface - light[c]) * std::min(ground.water, 1.0));
        }
    }
    const AirBetween air = AirAlong(natural, airRow, look, distance);
    const double litAir = ground.inGrid ? LitShare(natural, stride, gridRow, gridColumn, ground.height) : 1;
    for (std::size_t c = 0; c < 3; ++c)
        light[c] = static_cast<float>(light[c] * air.transmission[c] + air.inscattered[c] * litAir);
    return light;
}

struct Planes {
    int W, H;
    std::vector<std::uint8_t> red, green, blue;
    std::vector<float> depth;
};

// Ground at farther lies behind ground at nearer, beyond an edge of it: not the same slope going on.
bool Behind(float nearer, float farther) { return !(farther < kNoGround) || farther > nearer * 1.4f + 300; }

// The blended edges of column x, written through its canvas: where nearer ground ends against
// the sky or farther ground above it, the edge runs through the upper edges of the triangles at
// the columns either side, and each dot takes the nearer ground's colour by the part of it below
// that edge. Reads the picture as it was before any edge was blended (original).
void BlendColumnEdges(const NaturalScene& natural, const Planes& original, int x, BandCanvas column) {
    const int W = original.W, H = original.H;
    auto dot = [W](int dotX, int dotY) {
        return static_cast<std::size_t>(dotY) * static_cast<std::size_t>(W) + static_cast<std::size_t>(dotX);
    };
    // The edge's height in column nearX near row y for ground about as far as depth, or NaN.
    auto edgeNear = [&](int nearX, int y, float depth) {
        if (nearX < 0 || nearX >= W) return std::numeric_limits<double>::quiet_NaN();
        for (int k = 0; k <= 6; ++k) {
            for (int s : {y - k, y + k}) {
                if (s < 0 || s + 1 >= H) continue;
                const float here = original.depth[dot(nearX, s)];
                if (!(here < kNoGround) || !Behind(here, original.depth[dot(nearX, s + 1)])) continue;
                if (std::abs(here - depth) > 0.2f * depth + 100) continue;
                const double top = natural.edgeTop[dot(nearX, s)];
                return top >= s - 0.5 && top <= s + 1.0 ? top : s + 0.5;
            }
        }
        return std::numeric_limits<double>::quiet_NaN();
    };
    for (int y = 0; y + 1 < H; ++y) {
        const float depth = original.depth[dot(x, y)];
        if (!(depth < kNoGround) || !Behind(depth, original.depth[dot(x, y + 1)])) continue;
        const double top = natural.edgeTop[dot(x, y)];
        const double S = top >= y - 0.5 && top <= y + 1.0 ? top : y + 0.5;
        double left = edgeNear(x - 1, y, depth), right = edgeNear(x + 1, y, depth);
        if (std::isnan(left)) left = S;
        if (std::isnan(right)) right = S;
        // The edge across the dot's width, at eight points.
        std::array<double, 8> edge{};
        for (int k = 0; k < 8; ++k) {
            const double t = (k + 0.5) / 8 - 0.5;
            edge[static_cast<std::size_t>(k)] = t < 0 ? S + (S - left) * t : S + (right - S) * t;
        }
        const double lowest = *std::min_element(edge.begin(), edge.end());
        const double highest = *std::max_element(edge.begin(), edge.end());
        const int from = std::max({0, static_cast<int>(std::floor(lowest - 0.5)), y - 6});
        const int to = std::min({H - 1, static_cast<int>(std::ceil(highest + 0.5)), y + 7});
        const std::size_t front = dot(x, y), back = dot(x, y + 1);
        for (int yy = from; yy <= to; ++yy) {
            double cover = 0;
            for (double e : edge) cover += std::clamp(e - (yy - 0.5), 0.0, 1.0);
            cover /= 8;
            const std::size_t here = dot(x, yy);
            const bool isFront = yy <= y;
            if (isFront && yy < y && !(std::abs(original.depth[here] - depth) <= 0.2f * depth + 100)) continue;
            if (!isFront && yy > y + 1 && !Behind(depth, original.depth[here])) continue;
            const std::size_t fg = isFront ? here : front, bg = isFront ? back : here;
            if (cover >= 0.999 && isFront) continue;
            if (cover <= 0.001 && !isFront) continue;
            auto blend = [&](const std::vector<std::uint8_t>& plane) {
                return static_cast<std::uint8_t>(
                    std::clamp(static_cast<int>(std::lround(plane[fg] * cover + plane[bg] * (1 - cover))), 0, 255));
            };
            column.PutColour(yy, x, {blend(original.red), blend(original.green), blend(original.blue)});
        }
    }
}

// The blended edges of the whole picture, a column at a time on each thread.
void BlendEdges(Engine& engine, const Planes& original, int threads) {
    const NaturalScene& natural = engine.natural;
    const BandCanvas canvas = PictureCanvas(engine, 0, original.W - 1);
#pragma omp parallel for num_threads(std::max(threads, 1)) schedule(dynamic, 16)
    for (int x = 0; x < original.W; ++x) BlendColumnEdges(natural, original, x, canvas.Columns(x, x));
}

// What the ground's dots are coloured from: the scene, the picture's settings, the sun's direction
// and the look of each dot column.
struct GroundLight {
    const NaturalScene& natural;
    const EngineSettings& settings;
    const SunVector& sunVector;
    const std::vector<Look>& columns;
};

// Colours the ground dots of row y (those with a distance on the depth plane's row) through the
// row's canvas; airRow is the thread's own table of the air along the row.
void ShadeGroundRow(const GroundLight& light, const std::vector<float>& depthRow, int y, AirRow& airRow,
                    BandCanvas row) {
    const NaturalScene& natural = light.natural;
    const EngineSettings& settings = light.settings;
    const int W = settings.W, H = settings.H;
    const Look rowLook = LookOf(natural.centreElevation + (y - H / 2.0) / settings.Vs, 0);
    bool airRowMade = false; // made at the row's first ground dot
    for (int x = 0; x < W; ++x) {
        const auto column = static_cast<std::size_t>(x);
        const float distance = depthRow[column];
        if (!(distance < kNoGround)) continue;
        const std::size_t dot = static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + column;
        const Look look = LookAcross(rowLook, light.columns[column]);
        if (!airRowMade) {
            AirRowOf(natural, rowLook, airRow);
            airRowMade = true;
        }
        const Radiance radiance = GroundRadiance(natural, settings, light.sunVector, natural.gridRow[dot],
                                                 natural.gridColumn[dot], distance, look, airRow);
        row.PutColour(y, x, PictureBytes(natural, radiance, DotDither(x, y)));
    }
}

} // namespace

void ShadeNaturalScene(Engine& engine) {
    NaturalScene& natural = engine.natural;
    if (!natural.active || natural.gridRow.empty()) return;
    const EngineSettings& settings = engine.settings;
    const int W = settings.W, H = settings.H;
    const int threads = PassThreads(engine.render);
    ImagePlanes& picture = engine.picture;
    std::vector<Look> columns(static_cast<std::size_t>(W));
    for (int x = 0; x < W; ++x)
        columns[static_cast<std::size_t>(x)] =
            LookOf(0, natural.centreBearing + (x - W / 2.0) / settings.Hs - natural.sunAzimuth);
    const double cosAltitude = std::cos(natural.sunAltitude);
    const SunVector sunVector{std::sin(natural.sunAzimuth) * cosAltitude, std::cos(natural.sunAzimuth) * cosAltitude,
                              std::sin(natural.sunAltitude)};
    // Each thread colours whole rows, each row through a canvas of that row alone; the depth plane
    // is only read.
    const BandCanvas canvas = PictureCanvas(engine, 0, W - 1);
    const ImagePlanes& drawn = picture;
    const GroundLight light{natural, settings, sunVector, columns};
    AirRow airRow;
#pragma omp parallel for num_threads(threads) schedule(dynamic, 4) firstprivate(airRow)
    for (int y = 0; y < H; ++y) {
        const auto row = static_cast<std::size_t>(y);
        if (drawn.red[row].empty() || drawn.depth[row].empty()) continue;
        ShadeGroundRow(light, drawn.depth[row], y, airRow, canvas.Rows(y, y));
    }
    Planes original{W, H, {}, {}, {}, {}};
    const std::size_t dots = static_cast<std::size_t>(W) * static_cast<std::size_t>(H);
    original.red.resize(dots);
    original.green.resize(dots);
    original.blue.resize(dots);
    original.depth.resize(dots);
    for (int y = 0; y < H; ++y) {
        const auto row = static_cast<std::size_t>(y);
        const std::size_t base = row * static_cast<std::size_t>(W);
        std::copy_n(picture.red[row].begin(), W, original.red.begin() + static_cast<std::ptrdiff_t>(base));
        std::copy_n(picture.green[row].begin(), W, original.green.begin() + static_cast<std::ptrdiff_t>(base));
        std::copy_n(picture.blue[row].begin(), W, original.blue.begin() + static_cast<std::ptrdiff_t>(base));
        std::copy_n(picture.depth[row].begin(), W, original.depth.begin() + static_cast<std::ptrdiff_t>(base));
    }
    BlendEdges(engine, original, threads);
}

} // namespace kestal
