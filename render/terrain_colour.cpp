/*
 * Turns one terrain sample into its final red, green and blue. TerrainColour sends the Mars scene
 * down a path of its own; for the other scenes GroundColour picks a base colour from scene, water
 * and height, AirTransmission works out how much of it survives the distance, and ShadeChannel
 * blends each channel with the sky of the picture row. The base colours may leave 0..255 on the
 * way, and only the last step clamps them. Nothing is kept between calls.
 */
#include "render/terrain_colour.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/numbers.h"

namespace kestal {
namespace {

// Vegetation ramps of height (metres), shared by the spring and the default scenes.
double RedRamp(double x) { return 47.1 + x * (0.172 - x * (0.000064 - 0.0000000083 * x)); }
// Has no constant term, so callers add their own base. At x = 1000 it gives 37.9, which the
// default scene turns into 128 + 37.9, truncated to 165.
double GreenRamp(double x) { return x * (0.147 - x * (0.000145 - 0.0000000359 * x)); }
double BlueRamp(double x) { return x * (0.033 - x * (0.000095 - 0.0000000357 * x)); }

// trunc(x) as an integer; a sea level or height beyond every integer (a wild "@" option) gives the
// nearest limit, and a value that is no number 0, instead of an undefined conversion.
int TruncInt(double x) {
    const double t = Trunc(x);
    // This test has to precede the clamp, which would hand a NaN straight through to the cast.
    if (std::isnan(t)) return 0;
    return static_cast<int>(std::clamp(t, -2147483648.0, 2147483647.0));
}

// Haze darkens with turbidity times distance, blue fastest: at turbidity 5 and 20000 m red loses 6
// and blue 13. The floor at 0 comes before the lift, which does not depend on distance.
TerrainRgb Mars(double slope, double turbidity, double distance) {
    auto channel = [&](double base, double slopeFactor, double haze, double lift) {
        int value = std::max(0, NearestInt(base - slopeFactor * slope - haze * turbidity * distance)) +
                    NearestInt(lift * turbidity);
        return std::min(value, 255);
    };
    return {channel(172, 1.2, 0.00006, 0.00008), channel(79, 1.0, 0.00009, 0.00018),
            channel(55, 0.8, 0.00013, 0.00044)};
}

// The order of the tests matters: Canyon ignores water and snow, and a lake above the snow line
// keeps its water colour. LANDSAT samples skip both tests because they bring their own colour.
TerrainRgb GroundColour(const EngineSettings& settings, bool landsat, bool water, bool lake,
                        const DrawnSample& sample) {
    double h = sample.height;
    SceneKind scene = settings.sceneKind;
    if (scene == SceneKind::Canyon) {
        // Bands the rock with a wave that repeats every 16000 m of height: at h = 0, w is 1 and
        // the colour is 176, 112, 75.
        double w = std::cos(2 * std::numbers::pi * h / 16000);
        return {175 + NearestInt(0.0025 * h + w), 114 + NearestInt(0.005 * h - 2 * w),
                77 + NearestInt(0.005 * h - 2 * w)};
    }
    if (!landsat && (lake || water)) {
        if (water && h > 399) return {235, 235, 235}; // a sea of clouds
        if (scene == SceneKind::Photo) return {55, 75, 203};
        if (scene == SceneKind::Snow || scene == SceneKind::Winter) return {120, 145, 165};
        return {140, 185, 205};
    }
    if (!landsat && h > settings.snowLine) return {210, 210, 210};

    switch (scene) {
    case SceneKind::Aero:
        return {TruncInt(0.001 * h + 26 + 0.00001 * (h - 3000) * (h - 3000)), NearestInt(h / 100 + 120), 46};
    case SceneKind::Photo: return {NearestInt((h - 3000) * 44 / 3000 + 44), 101, 87};
    case SceneKind::Autumn: {
        // Only green and blue use the stretched height; red is fitted to h itself.
        double hp = h * 2900 / 2500;
        int red = std::min(178, TruncInt(47.1 + h * (0.16 - h * (0.000085 - 0.000000017 * h))));
        int green = std::min(
            148, TruncInt(108 - hp * (0.208 - hp * (0.0006658 - hp * (0.0000005423 - 0.00000000012631 * hp)))));
        int blue = std::min(44, TruncInt(8.8 + hp * (0.044 - hp * (0.000095 - 0.0000000357 * hp))));
        return {red, green, blue};
    }
    case SceneKind::Landsat: return {sample.colour[0], sample.colour[1], sample.colour[2]};
    case SceneKind::Spring: {
        double hp = h * 2900 / 4900;
        return {TruncInt(RedRamp(hp)), TruncInt(158 + GreenRamp(hp)), TruncInt(69.8 + BlueRamp(hp))};
    }
    default: {
        // Stretches heights so that the snow line falls at 2900 on the ramps: with a snow line of
        // 2500, h = 1250 becomes 1450. A snow line of 0 would divide by zero, so the height is
        // then used as it is.
        double hp = settings.snowLine == 0 ? h : h * 2900 / settings.snowLine;
        return {TruncInt(RedRamp(hp)), TruncInt(128 + GreenRamp(hp)), TruncInt(39.8 + BlueRamp(hp))};
    }
    }
}

// With ground 128, slope term 10, transmission 0.5, light 1 and sky 200, the lit part is 59 and
// the result 159. Transmission 1 leaves no sky, and 0 leaves nothing else.
int ShadeChannel(int ground, double slopeTerm, double transmission, float light, std::uint8_t skyValue) {
    double lit = Nearest((ground - slopeTerm) * transmission * light);
    int value = NearestInt(lit + skyValue * (1 - transmission));
    return std::clamp(value, 0, 255);
}

} // namespace

DrawnSample::Transmission AirTransmission(const EngineSettings& settings, double turbidity, double distance) {
    DrawnSample::Transmission air;
    const double d = distance;
    if (turbidity > 0) {
        double greenLoss = settings.drawMode == DrawMode::Infrared ? 0.002 : 0.012;
        // Blue fades fastest and red slowest: at turbidity 1 over 50 km about 0.37 of blue, 0.55
        // of green and 0.82 of red remain. Infrared raises green to about 0.90.
        air.blue = std::exp(-d * (0.004 * (turbidity - 1) + 0.02) / 1000);
        air.green = std::exp(-d * (0.004 * (turbidity - 1) + greenLoss) / 1000);
        air.red = std::exp(-d * 0.004 * turbidity / 1000);
    }
    return air;
}

TerrainRgb TerrainColour(const EngineSettings& settings, const SkyTables& sky, const GroundKind& kind,
                         const DrawnSample& sample, double slope, double turbidity, int row) {
    // The row indexes the sky tables below, so samples above or below the picture borrow the
    // nearest row's sky.
    row = std::clamp(row, 0, 649);
    double d = sample.distance;
    if (settings.sceneKind == SceneKind::Mars) return Mars(slope, turbidity, d);

    TerrainRgb ground = GroundColour(settings, kind.landsat, kind.water, kind.lake, sample);

    const DrawnSample::Transmission air = AirTransmission(settings, turbidity, d);
    const double tB = air.blue, tG = air.green, tR = air.red;
    auto index = static_cast<std::size_t>(row);
    TerrainRgb result;
    // The slope weights of 0.8, 1 and 1.2 make ground rising eastward lose more red than blue, and
    // ground falling eastward gain more.
    result.blue = ShadeChannel(ground.blue, 0.8 * slope, tB, sky.sunLight[2], sky.blue[index]);
    result.green = ShadeChannel(ground.green, slope, tG, sky.sunLight[1], sky.green[index]);
    result.red = ShadeChannel(ground.red, 1.2 * slope, tR, sky.sunLight[0], sky.red[index]);
    return result;
}

} // namespace kestal
