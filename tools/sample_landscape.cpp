#include "tools/sample_landscape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "tools/gsi_datum.h"

namespace kestal::tools {

namespace {

// The model is laid out in kilometres east (x) and north (y) of 35° N 138° E.
constexpr double kOriginLatitude = 35.0, kOriginLongitude = 138.0;
constexpr double kKmPerDegreeLatitude = 110.95;
constexpr double kKmPerDegreeLongitude = 91.19; // at 35° N

struct Point {
    double x, y; // kilometres
};

Point ToModel(double latitude, double longitude) {
    return {(longitude - kOriginLongitude) * kKmPerDegreeLongitude,
            (latitude - kOriginLatitude) * kKmPerDegreeLatitude};
}

double Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

double SmoothStep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Integer lattice hash; the same integers always give the same value.
std::uint32_t Hash(std::int32_t ix, std::int32_t iy, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9e3779b9u;
    h ^= static_cast<std::uint32_t>(ix) * 0x8da6b343u;
    h ^= static_cast<std::uint32_t>(iy) * 0xd8163841u;
    h = (h ^ (h >> 16)) * 0x7feb352du;
    h = (h ^ (h >> 15)) * 0x846ca68bu;
    return h ^ (h >> 16);
}

// Sixteen unit gradients evenly around the circle.
constexpr std::array<std::array<double, 2>, 16> kGradients{{
    {1.0, 0.0},
    {0.92388, 0.38268},
    {0.70711, 0.70711},
    {0.38268, 0.92388},
    {0.0, 1.0},
    {-0.38268, 0.92388},
    {-0.70711, 0.70711},
    {-0.92388, 0.38268},
    {-1.0, 0.0},
    {-0.92388, -0.38268},
    {-0.70711, -0.70711},
    {-0.38268, -0.92388},
    {0.0, -1.0},
    {0.38268, -0.92388},
    {0.70711, -0.70711},
    {0.92388, -0.38268},
}};

// Gradient noise, roughly -0.7..0.7, smooth, one feature per unit.
double Noise(double x, double y, std::uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy);
    const double dx = x - fx, dy = y - fy;
    auto corner = [&](int cx, int cy) {
        const auto& g = kGradients[Hash(ix + cx, iy + cy, seed) & 15u];
        return g[0] * (dx - cx) + g[1] * (dy - cy);
    };
    const double u = dx * dx * dx * (dx * (dx * 6.0 - 15.0) + 10.0);
    const double v = dy * dy * dy * (dy * (dy * 6.0 - 15.0) + 10.0);
    const double south = corner(0, 0) + u * (corner(1, 0) - corner(0, 0));
    const double north = corner(0, 1) + u * (corner(1, 1) - corner(0, 1));
    return south + v * (north - south);
}

// Fractal sum of noise, roughly -1..1.
double Fractal(double x, double y, std::uint32_t seed, int octaves) {
    double sum = 0, amplitude = 1, norm = 0;
    for (int octave = 0; octave < octaves; ++octave) {
        sum += amplitude * Noise(x, y, seed + static_cast<std::uint32_t>(octave));
        norm += amplitude;
        amplitude *= 0.5;
        x = x * 2.03 + 17.1;
        y = y * 2.03 - 5.3;
    }
    return 1.4 * sum / norm;
}

// Ridged multifractal, 0..1: sharp crests where the noise crosses zero, and each octave weighted
// by the one before, so that the valleys stay smooth and the crests rough.
double Ridged(double x, double y, std::uint32_t seed, int octaves) {
    double sum = 0, amplitude = 1, norm = 0, weight = 1;
    for (int octave = 0; octave < octaves; ++octave) {
        double signal =
            std::clamp(1.0 - 1.6 * std::abs(Noise(x, y, seed + static_cast<std::uint32_t>(octave))), 0.0, 1.0);
        signal *= signal * weight;
        weight = std::clamp(signal * 2.0, 0.0, 1.0);
        sum += signal * amplitude;
        norm += amplitude;
        amplitude *= 0.5;
        x = x * 2.07 + 3.7;
        y = y * 2.07 - 11.2;
    }
    return sum / norm;
}

// Landmarks of the model.
constexpr Point kDefaultViewpoint{0.0, 0.0}; // 35° N 138° E, the engine's default view
// The main form's starting view, 35°40′17″ N 138°14′31″ E: a summit of the high range.
const Point kSummit = ToModel(35.0 + 40.0 / 60 + 17.0 / 3600, 138.0 + 14.0 / 60 + 31.0 / 3600);
constexpr double kSummitHeight = 3150; // metres, just below the starting view's eye at 3192 m
constexpr double kHillHeight = 980;    // metres, the default viewpoint's hill
const Point kBasinCentre{1.0, 8.0};    // a basin just north of the default viewpoint
constexpr double kBasinRadius = 12.0;  // kilometres
constexpr double kBasinFloor = 260.0;  // metres
const Point kVolcano = ToModel(35.38, 137.95);
constexpr double kVolcanoHeight = 3720; // metres

constexpr std::uint32_t kRidgeSeed = 101, kMacroSeed = 202, kBeltSeed = 303, kValleySeed = 404, kCoastSeed = 505,
                        kFlankSeed = 606;

} // namespace

SampleLandscape::SampleLandscape() {
    summitCorrection_ = kSummitHeight - Relief(kSummit.x, kSummit.y);
    const double fromBasin = Distance(kDefaultViewpoint, kBasinCentre);
    const double inBasin = 1.0 - SmoothStep(0.45 * kBasinRadius, kBasinRadius, fromBasin);
    const double relief = Relief(kDefaultViewpoint.x, kDefaultViewpoint.y);
    hillCorrection_ = kHillHeight - (relief + inBasin * (kBasinFloor + 0.3 * (relief - kBasinFloor) - relief));
    lakes_ = {
        // latitude  longitude  level  radius (km)
        {35.262, 138.085, 759, 2.2},
        {35.470, 137.860, 900, 1.6},
        {35.540, 138.040, 981, 1.8},
        {35.905, 138.180, 1269, 1.3},
    };
}

double SampleLandscape::Relief(double x, double y) const {
    // The coasts: the land lies between a southern shore near 34°44′ N and a northern one near
    // 36°16′ N, both wandering a few kilometres.
    const double southShore = -30.0 + 7.0 * Fractal(x / 45.0, 0.37, kCoastSeed, 3);
    const double northShore = 142.0 + 12.0 * Fractal(x / 55.0, 7.1, kCoastSeed + 10, 3);
    const double inland = std::min(y - southShore, northShore - y); // km from the nearer shore
    if (inland <= 0) return -1.0;
    const double coastRamp = 1.0 - std::exp(-inland / 6.0);

    // How mountainous the country is, 0..1, varying over some 70 km.
    const double macro = std::clamp(0.5 + 0.5 * Fractal(x / 70.0, y / 70.0, kMacroSeed, 3), 0.0, 1.0);
    // The high range: a belt some 30 km wide running north-north-east through the summit.
    const double beltCentre = kSummit.x + 0.13 * (y - kSummit.y) + 5.0 * Noise(y / 60.0, 1.3, kBeltSeed);
    const double across = (x - beltCentre) / 16.0;
    const double belt = std::exp(-across * across) * SmoothStep(-10.0, 30.0, y) * (1.0 - SmoothStep(145.0, 170.0, y));
    // Rivers: valley floors where a slow noise crosses zero.
    const double valley = SmoothStep(0.0, 0.14, std::abs(Noise(x / 38.0, y / 38.0, kValleySeed)));

    const double lowland = 120.0 + 450.0 * macro;
    const double amplitude = 900.0 + 1900.0 * macro + 1600.0 * belt;
    const double ridges = std::pow(Ridged(x / 19.0, y / 19.0, kRidgeSeed, 10), 1.25);
    double height = coastRamp * (lowland * (0.4 + 0.6 * valley) + amplitude * ridges * (0.35 + 0.65 * valley));

    // The volcano: a concave cone with a crater, standing alone on lowered ground.
    const double fromVolcano = Distance({x, y}, kVolcano);
    double cone = kVolcanoHeight * std::exp((0.55 - std::hypot(fromVolcano, 0.55)) / 6.5);
    if (fromVolcano < 0.45) cone -= 140.0 * (1.0 - (fromVolcano / 0.45) * (fromVolcano / 0.45));
    cone *= 1.0 + 0.05 * Noise(x / 0.9, y / 0.9, kFlankSeed) * SmoothStep(0.3, 2.0, fromVolcano);
    height *= 1.0 - 0.85 * std::exp(-(fromVolcano / 14.0) * (fromVolcano / 14.0));
    return std::max(height, cone);
}

double SampleLandscape::Height(double latitude, double longitude) const {
    const Point p = ToModel(latitude, longitude);
    double height = Relief(p.x, p.y);
    if (height < 0) return std::numeric_limits<double>::quiet_NaN();

    const double fromSummit = Distance(p, kSummit);
    height += summitCorrection_ * std::exp(-(fromSummit / 2.5) * (fromSummit / 2.5));
    // Nothing near the summit rises above it, so that the starting view's eye sees over the range.
    const double beyond = std::max(0.0, fromSummit - 2.5);
    height = std::min(height, kSummitHeight - 45.0 * fromSummit + 300.0 * beyond * beyond);
    // The default viewpoint stands on a hill at the southern rim of a basin, so that its view
    // north opens over the basin floor to the ranges beyond.
    const double fromBasin = Distance(p, kBasinCentre);
    const double inBasin = 1.0 - SmoothStep(0.45 * kBasinRadius, kBasinRadius, fromBasin);
    height += inBasin * (kBasinFloor + 0.3 * (height - kBasinFloor) - height);
    const double fromHill = Distance(p, kDefaultViewpoint);
    height += hillCorrection_ * std::exp(-(fromHill / 2.2) * (fromHill / 2.2));

    for (const SampleLake& lake : lakes_) {
        const double r = Distance(p, ToModel(lake.latitude, lake.longitude));
        if (r < lake.radius) return lake.level;
        // A shore that rises from the water, so the flat surface ends at land on every side.
        const double t = (r - lake.radius) / lake.radius;
        if (t < 1.0) {
            const double shore = lake.level + 1.0 + 90.0 * t;
            height = std::max(shore + (height - shore) * SmoothStep(0.0, 1.0, t), shore);
        }
    }
    return std::max(height, 0.0);
}

double SampleHeightOnTokyoGrid(const SampleLandscape& landscape, double latitude, double longitude) {
    return landscape.Height(latitude + kGsiLatitudeShift, longitude + kGsiLongitudeShift);
}

} // namespace kestal::tools
