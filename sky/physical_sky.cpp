#include "sky/physical_sky.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <utility>
#include <vector>

#include "core/band_canvas.h"
#include "core/scene_snow_lines.h"
#include "platform/system_figures.h"

namespace kestal {
namespace {

constexpr double kPi = std::numbers::pi;

// The air: a spherical Earth and a shell of 60 km; the coefficients are per metre at sea level for
// red, green and blue (680, 550 and 440 nm), after Bruneton and Neyret's and Hillaire's models.
constexpr double kGroundRadius = 6360000; // metres
constexpr double kTopRadius = 6420000;    // metres
constexpr double kRayleighScale = 8000;   // metres: the molecules' scale height
constexpr double kMieScale = 1200;        // metres: the haze's scale height
constexpr std::array<double, 3> kRayleighScattering{5.802e-6, 13.558e-6, 33.1e-6};
constexpr double kMieScattering = 3.996e-6; // at turbidity 1; more haze with more turbidity
constexpr double kMieAlbedo = 0.9;          // the haze scatters this much of what it takes out
constexpr std::array<double, 3> kOzoneAbsorption{0.650e-6, 1.881e-6, 0.085e-6};
constexpr double kOzonePeak = 25000, kOzoneHalfWidth = 15000; // metres: the ozone layer's tent
constexpr double kMieAsymmetry = 0.8;
constexpr double kGroundAlbedo = 0.1; // the ground beyond the terrain, where a line of sight meets it

// Table sizes. Transmission: height (square-root spacing) by the sine of the elevation (signed
// square spacing, fine near the horizon). The sky: elevation (signed square spacing) by azimuth
// from the sun (0..pi), each entry the Rayleigh and Mie light before their phase and the light of
// the ground where the line meets it. The air along a line of sight: elevation, azimuth, distance
// (square spacing), each entry the Rayleigh and Mie light and the transmission.
constexpr int kTransHeights = 32, kTransDirections = 192;
constexpr int kSkyElevations = 160, kSkyAzimuths = 48, kSkyValues = 9;
constexpr int kAirElevations = 96, kAirAzimuths = 24, kAirDistances = 32, kAirValues = 9;
constexpr int kPhaseEntries = 1024;
constexpr int kToneEntries = 4096;
constexpr double kToneRange = 16;                         // exposed radiance covered by the tone table
constexpr double kSunlightStep = 50, kSunlightTop = 9000; // metres of the sunlight table

struct Vec3 {
    double x, y, z;
};
double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct Medium {
    std::array<double, 3> rayleigh{}, extinction{};
    double mie = 0;
};

double MieScatteringOf(double turbidity) { return kMieScattering * (0.25 + 0.75 * std::max(turbidity, 0.0)); }

Medium MediumAt(double height, double mieScattering) {
    const double h = std::max(height, 0.0);
    const double rayleighDensity = std::exp(-h / kRayleighScale);
    const double mieDensity = std::exp(-h / kMieScale);
    const double ozoneDensity = std::max(0.0, 1 - std::abs(h - kOzonePeak) / kOzoneHalfWidth);
    Medium medium;
    medium.mie = mieScattering * mieDensity;
    for (std::size_t c = 0; c < 3; ++c) {
        medium.rayleigh[c] = kRayleighScattering[c] * rayleighDensity;
        medium.extinction[c] = medium.rayleigh[c] + medium.mie / kMieAlbedo + kOzoneAbsorption[c] * ozoneDensity;
    }
    return medium;
}

// Distance along a ray from radius r with sine of elevation mu to the sphere of the given radius
// (the far crossing), or -1 when the ray misses it.
double ToSphere(double r, double mu, double radius) {
    const double discriminant = r * r * (mu * mu - 1) + radius * radius;
    if (discriminant < 0) return -1;
    return -r * mu + std::sqrt(discriminant);
}
// Distance to the ground along the ray, or -1 when it does not meet the ground.
double ToGround(double r, double mu) {
    const double discriminant = r * r * (mu * mu - 1) + kGroundRadius * kGroundRadius;
    if (mu >= 0 || discriminant < 0) return -1;
    const double t = -r * mu - std::sqrt(discriminant);
    return t >= 0 ? t : -1;
}

double TransHeightIndex(double height) {
    return std::sqrt(std::clamp(height, 0.0, kTopRadius - kGroundRadius) / (kTopRadius - kGroundRadius)) *
           (kTransHeights - 1);
}
double TransDirectionIndex(double mu) {
    const double u = std::copysign(std::sqrt(std::min(std::abs(mu), 1.0)), mu);
    return (u + 1) / 2 * (kTransDirections - 1);
}

void BuildTransmittance(NaturalScene& natural, double mieScattering, int threads) {
    natural.transmittance.assign(static_cast<std::size_t>(kTransHeights * kTransDirections * 3), 0.0f);
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int i = 0; i < kTransHeights; ++i) {
        const double fraction = static_cast<double>(i) / (kTransHeights - 1);
        const double height = fraction * fraction * (kTopRadius - kGroundRadius);
        const double r = kGroundRadius + height;
        for (int j = 0; j < kTransDirections; ++j) {
            const double u = 2.0 * j / (kTransDirections - 1) - 1;
            const double mu = std::copysign(u * u, u);
            float* out = &natural.transmittance[static_cast<std::size_t>((i * kTransDirections + j) * 3)];
            if (ToGround(r, mu) >= 0) continue; // the Earth is in the way
            const double length = std::max(ToSphere(r, mu, kTopRadius), 0.0);
            constexpr int kSteps = 30;
            std::array<double, 3> depth{};
            for (int k = 0; k < kSteps; ++k) {
                const double t = (k + 0.5) * length / kSteps;
                const double rk = std::sqrt(r * r + t * t + 2 * r * t * mu);
                const Medium medium = MediumAt(rk - kGroundRadius, mieScattering);
                for (std::size_t c = 0; c < 3; ++c) depth[c] += medium.extinction[c] * length / kSteps;
            }
            for (std::size_t c = 0; c < 3; ++c) out[c] = static_cast<float>(std::exp(-depth[c]));
        }
    }
}

// The scattered light gathered along a ray from the eye, from distance t0 to t1 in steps, added
// to rayleigh and mie (before their phase), with the transmission along it carried in through.
struct RayFrame {
    double r0; // the eye's radius, metres
    Vec3 dir;  // the ray's direction, the eye's vertical being z
    Vec3 sun;  // toward the sun
    double mieScattering;
};
void Gather(const NaturalScene& natural, const RayFrame& frame, double t0, double t1, int steps,
            std::array<double, 3>& rayleigh, std::array<double, 3>& mie, std::array<double, 3>& through) {
    const double dt = (t1 - t0) / steps;
    for (int k = 0; k < steps; ++k) {
        const double t = t0 + (k + 0.5) * dt;
        const Vec3 p{t * frame.dir.x, t * frame.dir.y, frame.r0 + t * frame.dir.z};
        const double r = std::sqrt(Dot(p, p));
        const double height = r - kGroundRadius;
        const double muSun = Dot(p, frame.sun) / r;
        const Radiance sunlight = TransmissionToSpace(natural, height, muSun);
        const Medium medium = MediumAt(height, frame.mieScattering);
        for (std::size_t c = 0; c < 3; ++c) {
            const double stepThrough = std::exp(-medium.extinction[c] * dt);
            // Scattered light integrated over the step with the step's own loss.
            const double gathered = through[c] * sunlight[c] * (1 - stepThrough) / medium.extinction[c];
            rayleigh[c] += gathered * medium.rayleigh[c];
            mie[c] += gathered * medium.mie;
            through[c] *= stepThrough;
        }
    }
}

RayFrame FrameOf(const NaturalScene& natural, double elevation, double azimuthFromSun, double mieScattering) {
    const double ce = std::cos(elevation);
    return {kGroundRadius + std::max(natural.eyeHeight, 0.0),
            {ce * std::cos(azimuthFromSun), ce * std::sin(azimuthFromSun), std::sin(elevation)},
            {std::cos(natural.sunAltitude), 0, std::sin(natural.sunAltitude)},
            mieScattering};
}

double SkyElevationOf(int index, int count) {
    const double v = 2.0 * index / (count - 1) - 1;
    return std::copysign(v * v, v) * kPi / 2;
}
double SkyElevationIndex(double elevation, int count) {
    const double e = std::clamp(elevation / (kPi / 2), -1.0, 1.0);
    const double v = std::copysign(std::sqrt(std::abs(e)), e);
    return (v + 1) / 2 * (count - 1);
}
double AzimuthIndex(double azimuthFromSun, int count) {
    double a = std::fmod(std::abs(azimuthFromSun), 2 * kPi);
    if (a > kPi) a = 2 * kPi - a;
    return a / kPi * (count - 1);
}

void BuildSkyView(NaturalScene& natural, double mieScattering, int threads) {
    natural.skyView.assign(static_cast<std::size_t>(kSkyElevations * kSkyAzimuths * kSkyValues), 0.0f);
#pragma omp parallel for num_threads(threads) schedule(dynamic, 4)
    for (int i = 0; i < kSkyElevations; ++i) {
        const double elevation = SkyElevationOf(i, kSkyElevations);
        for (int j = 0; j < kSkyAzimuths; ++j) {
            const double azimuth = kPi * j / (kSkyAzimuths - 1);
            const RayFrame frame = FrameOf(natural, elevation, azimuth, mieScattering);
            const double mu = frame.dir.z;
            const double ground = ToGround(frame.r0, mu);
            const double end = ground >= 0 ? ground : std::max(ToSphere(frame.r0, mu, kTopRadius), 0.0);
            std::array<double, 3> rayleigh{}, mie{}, through{1, 1, 1};
            // Dense near the eye, where the air is thickest for the low lines of sight.
            constexpr int kSpans = 6;
            for (int s = 0; s < kSpans; ++s) {
                const double a = end * (s * s) / (kSpans * kSpans), b = end * ((s + 1) * (s + 1)) / (kSpans * kSpans);
                Gather(natural, frame, a, b, 6, rayleigh, mie, through);
            }
            float* out = &natural.skyView[static_cast<std::size_t>((i * kSkyAzimuths + j) * kSkyValues)];
            for (std::size_t c = 0; c < 3; ++c) {
                out[c] = static_cast<float>(rayleigh[c]);
                out[3 + c] = static_cast<float>(mie[c]);
            }
            if (ground >= 0) {
                const Vec3 p{end * frame.dir.x, end * frame.dir.y, frame.r0 + end * frame.dir.z};
                const double muSun = Dot(p, frame.sun) / std::sqrt(Dot(p, p));
                const Radiance sunlight = TransmissionToSpace(natural, 0, muSun);
                for (std::size_t c = 0; c < 3; ++c)
                    out[6 + c] =
                        static_cast<float>(through[c] * kGroundAlbedo / kPi * sunlight[c] * std::max(muSun, 0.0));
            }
        }
    }
}

void BuildAerial(NaturalScene& natural, double mieScattering, double farthest, int threads) {
    // At least a kilometre, at most the distance to the top of the air along the horizon and back.
    natural.aerialDistance = farthest < 2e6 ? std::max(farthest, 1000.0) : 2e6;
    natural.aerial.assign(static_cast<std::size_t>(kAirElevations * kAirAzimuths * kAirDistances * kAirValues), 0.0f);
#pragma omp parallel for num_threads(threads) schedule(dynamic, 4)
    for (int i = 0; i < kAirElevations; ++i) {
        const double elevation = SkyElevationOf(i, kAirElevations);
        for (int j = 0; j < kAirAzimuths; ++j) {
            const double azimuth = kPi * j / (kAirAzimuths - 1);
            const RayFrame frame = FrameOf(natural, elevation, azimuth, mieScattering);
            std::array<double, 3> rayleigh{}, mie{}, through{1, 1, 1};
            float* entry =
                &natural.aerial[static_cast<std::size_t>(((i * kAirAzimuths + j) * kAirDistances) * kAirValues)];
            for (std::size_t c = 0; c < 3; ++c) entry[6 + c] = 1;
            for (int k = 1; k < kAirDistances; ++k) {
                const double a =
                    natural.aerialDistance * ((k - 1.0) * (k - 1.0)) / ((kAirDistances - 1.0) * (kAirDistances - 1.0));
                const double b = natural.aerialDistance * (k * k) / ((kAirDistances - 1.0) * (kAirDistances - 1.0));
                Gather(natural, frame, a, b, 1, rayleigh, mie, through);
                float* out = entry + static_cast<std::size_t>(k * kAirValues);
                for (std::size_t c = 0; c < 3; ++c) {
                    out[c] = static_cast<float>(rayleigh[c]);
                    out[3 + c] = static_cast<float>(mie[c]);
                    out[6 + c] = static_cast<float>(through[c]);
                }
            }
        }
    }
}

void BuildPhases(NaturalScene& natural) {
    natural.rayleighPhase.resize(kPhaseEntries);
    natural.miePhase.resize(kPhaseEntries);
    const double g = kMieAsymmetry;
    for (int i = 0; i < kPhaseEntries; ++i) {
        // The table runs by u = sqrt((1 - cos) / 2), fine near the sun where the haze's phase is sharp.
        const double u = static_cast<double>(i) / (kPhaseEntries - 1);
        const double c = 1 - 2 * u * u;
        natural.rayleighPhase[static_cast<std::size_t>(i)] = static_cast<float>(3 / (16 * kPi) * (1 + c * c));
        natural.miePhase[static_cast<std::size_t>(i)] = static_cast<float>(
            3 / (8 * kPi) * (1 - g * g) * (1 + c * c) / ((2 + g * g) * std::pow(1 + g * g - 2 * g * c, 1.5)));
    }
}

float Lerp(float a, float b, double t) { return static_cast<float>(a + (b - a) * t); }

// The phases for the cosine of the angle to the sun.
void PhasesAt(const NaturalScene& natural, double cosine, float& rayleigh, float& mie) {
    const double index = std::sqrt(std::clamp((1 - cosine) / 2, 0.0, 1.0)) * (kPhaseEntries - 1);
    const int i = std::min(static_cast<int>(index), kPhaseEntries - 2);
    const double f = index - i;
    const auto at = static_cast<std::size_t>(i);
    rayleigh = Lerp(natural.rayleighPhase[at], natural.rayleighPhase[at + 1], f);
    mie = Lerp(natural.miePhase[at], natural.miePhase[at + 1], f);
}

double CosineToSun(const NaturalScene& natural, const Look& look) {
    return look.cosElevation * natural.cosSunAltitude * look.cosAzimuth + look.sinElevation * natural.sinSunAltitude;
}

// The sky's light on level ground from the sky table: the light of the upper half of the sky, each
// direction by the sine of its elevation; sunward keeps the part from the half toward the sun.
std::array<float, 3> LevelSkyIrradiance(const NaturalScene& natural, std::array<float, 3>& sunward) {
    std::array<double, 3> sum{}, toward{};
    const int middle = (kSkyElevations - 1) / 2 + 1;
    for (int i = middle; i < kSkyElevations; ++i) {
        const double low = SkyElevationOf(i - 1, kSkyElevations), high = SkyElevationOf(i, kSkyElevations);
        const double elevation = std::max((low + high) / 2, 0.0);
        const double span = high - std::max(low, 0.0);
        for (int j = 0; j < kSkyAzimuths; ++j) {
            const double azimuth = kPi * j / (kSkyAzimuths - 1);
            const Radiance light = SkyLight(natural, LookOf(elevation, azimuth));
            const double weight = std::sin(elevation) * std::cos(elevation) * span * (kPi / kSkyAzimuths);
            const double share = j == 0 || j == kSkyAzimuths - 1 ? 0.5 : 1; // the ends are half inside
            for (std::size_t c = 0; c < 3; ++c) {
                sum[c] += light[c] * weight * share;
                if (azimuth < kPi / 2) toward[c] += light[c] * weight * share;
                else if (azimuth == kPi / 2) toward[c] += light[c] * weight * share / 2;
            }
        }
    }
    // The table's azimuths cover one side of the sun; the other mirrors it.
    for (std::size_t c = 0; c < 3; ++c)
        sunward[c] = static_cast<float>(toward[c] * 2 * (kSkyAzimuths / (kSkyAzimuths - 1.0)));
    return {static_cast<float>(sum[0] * 2 * (kSkyAzimuths / (kSkyAzimuths - 1.0))),
            static_cast<float>(sum[1] * 2 * (kSkyAzimuths / (kSkyAzimuths - 1.0))),
            static_cast<float>(sum[2] * 2 * (kSkyAzimuths / (kSkyAzimuths - 1.0)))};
}

float Luminance(const std::array<float, 3>& c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }

// Exposed radiance to the picture's brightness 0..255: the film's curve 1 - exp(-x), then the
// display's sRGB curve; the table runs by sqrt(x / kToneRange).
struct ToneTable {
    std::array<float, kToneEntries> value{};
    ToneTable() {
        for (int i = 0; i < kToneEntries; ++i) {
            const double u = static_cast<double>(i) / (kToneEntries - 1);
            const double exposed = u * u * kToneRange;
            const double linear = 1 - std::exp(-exposed);
            const double display = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
            value[static_cast<std::size_t>(i)] = static_cast<float>(255 * display);
        }
    }
};
const ToneTable kTone;

} // namespace

Radiance TransmissionToSpace(const NaturalScene& natural, double height, double mu) {
    if (natural.transmittance.empty()) return {1, 1, 1};
    const double hi = TransHeightIndex(height), di = TransDirectionIndex(mu);
    const int h0 = std::min(static_cast<int>(hi), kTransHeights - 2),
              d0 = std::min(static_cast<int>(di), kTransDirections - 2);
    const double fh = hi - h0, fd = di - d0;
    Radiance out{};
    auto at = [&](int h, int d, std::size_t c) {
        return natural.transmittance[static_cast<std::size_t>((h * kTransDirections + d) * 3) + c];
    };
    for (std::size_t c = 0; c < 3; ++c) {
        const float low = Lerp(at(h0, d0, c), at(h0, d0 + 1, c), fd);
        const float high = Lerp(at(h0 + 1, d0, c), at(h0 + 1, d0 + 1, c), fd);
        out[c] = Lerp(low, high, fh);
    }
    return out;
}

Radiance SunlightAt(const NaturalScene& natural, double height) {
    if (natural.sunlight.empty()) return TransmissionToSpace(natural, height, natural.sinSunAltitude);
    const double index = std::clamp(height, 0.0, kSunlightTop) / kSunlightStep;
    const auto i = std::min(static_cast<std::size_t>(index), natural.sunlight.size() / 3 - 2);
    const double f = index - static_cast<double>(i);
    const float* a = &natural.sunlight[3 * i];
    return {Lerp(a[0], a[3], f), Lerp(a[1], a[4], f), Lerp(a[2], a[5], f)};
}

Look LookOf(double elevation, double azimuthFromSun) {
    return {elevation,
            std::cos(elevation),
            std::sin(elevation),
            azimuthFromSun,
            std::cos(azimuthFromSun),
            SkyElevationIndex(elevation, kSkyElevations),
            SkyElevationIndex(elevation, kAirElevations),
            AzimuthIndex(azimuthFromSun, kSkyAzimuths),
            AzimuthIndex(azimuthFromSun, kAirAzimuths)};
}

Look LookAcross(const Look& row, const Look& column) {
    Look look = column;
    look.elevation = row.elevation;
    look.cosElevation = row.cosElevation;
    look.sinElevation = row.sinElevation;
    look.skyElevationIndex = row.skyElevationIndex;
    look.airElevationIndex = row.airElevationIndex;
    return look;
}

Radiance SkyLight(const NaturalScene& natural, const Look& look) {
    const double ei = look.skyElevationIndex, ai = look.skyAzimuthIndex;
    const int e0 = std::min(static_cast<int>(ei), kSkyElevations - 2),
              a0 = std::min(static_cast<int>(ai), kSkyAzimuths - 2);
    const double fe = ei - e0, fa = ai - a0;
    std::array<float, kSkyValues> v{};
    const float* p00 = &natural.skyView[static_cast<std::size_t>((e0 * kSkyAzimuths + a0) * kSkyValues)];
    const float* p01 = p00 + kSkyValues;
    const float* p10 = p00 + static_cast<std::size_t>(kSkyAzimuths * kSkyValues);
    const float* p11 = p10 + kSkyValues;
    for (std::size_t k = 0; k < kSkyValues; ++k) v[k] = Lerp(Lerp(p00[k], p01[k], fa), Lerp(p10[k], p11[k], fa), fe);
    float rayleigh = 0, mie = 0;
    PhasesAt(natural, CosineToSun(natural, look), rayleigh, mie);
    return {rayleigh * v[0] + mie * v[3] + v[6], rayleigh * v[1] + mie * v[4] + v[7],
            rayleigh * v[2] + mie * v[5] + v[8]};
}

void AirRowOf(const NaturalScene& natural, const Look& row, AirRow& table) {
    constexpr std::size_t kBlock = static_cast<std::size_t>(kAirDistances * kAirValues);
    table.resize(static_cast<std::size_t>(kAirAzimuths) * kBlock);
    if (natural.aerial.empty()) { // no air: all let through, nothing scattered in
        for (std::size_t k = 0; k < table.size(); ++k) table[k] = k % kAirValues >= 6 ? 1.0f : 0.0f;
        return;
    }
    const double ei = row.airElevationIndex;
    const int e0 = std::min(static_cast<int>(ei), kAirElevations - 2);
    const double fe = ei - e0;
    const float* low = &natural.aerial[static_cast<std::size_t>(e0 * kAirAzimuths) * kBlock];
    const float* high = low + static_cast<std::size_t>(kAirAzimuths) * kBlock;
    for (std::size_t k = 0; k < table.size(); ++k) table[k] = Lerp(low[k], high[k], fe);
}

AirBetween AirAlong(const NaturalScene& natural, const AirRow& row, const Look& look, double distance) {
    const double ai = look.airAzimuthIndex;
    const double di = std::sqrt(std::clamp(distance / natural.aerialDistance, 0.0, 1.0)) * (kAirDistances - 1);
    const int a0 = std::min(static_cast<int>(ai), kAirAzimuths - 2);
    const int d0 = std::min(static_cast<int>(di), kAirDistances - 2);
    const auto fa = static_cast<float>(ai - a0), fd = static_cast<float>(di - d0);
    const float* p00 = &row[static_cast<std::size_t>((a0 * kAirDistances + d0) * kAirValues)];
    const float* p01 = p00 + kAirValues;
    const float* p10 = p00 + static_cast<std::size_t>(kAirDistances * kAirValues);
    const float* p11 = p10 + kAirValues;
    std::array<float, kAirValues> v{};
    for (std::size_t k = 0; k < kAirValues; ++k) {
        const float near = p00[k] + (p01[k] - p00[k]) * fd, far = p10[k] + (p11[k] - p10[k]) * fd;
        v[k] = near + (far - near) * fa;
    }
    float rayleigh = 0, mie = 0;
    PhasesAt(natural, CosineToSun(natural, look), rayleigh, mie);
    AirBetween air;
    for (std::size_t c = 0; c < 3; ++c) {
        air.inscattered[c] = rayleigh * v[c] + mie * v[3 + c];
        air.transmission[c] = v[6 + c];
    }
    return air;
}

namespace {

inline int ToneByte(float exposure, float radiance, float dither) {
    const double exposed = std::max(0.0f, radiance * exposure);
    const double index = std::sqrt(std::min(exposed / kToneRange, 1.0)) * (kToneEntries - 1);
    const int i = std::min(static_cast<int>(index), kToneEntries - 2);
    const double f = index - i;
    const double value =
        kTone.value[static_cast<std::size_t>(i)] * (1 - f) + kTone.value[static_cast<std::size_t>(i + 1)] * f;
    // Truncation rounds down here: a negative sum (value 0, dither -0.5, off by a rounding) ends at 0 either way.
    return std::clamp(static_cast<int>(value + 0.5 + dither), 0, 255);
}

} // namespace

int PictureByte(const NaturalScene& natural, float radiance, float dither) {
    return ToneByte(natural.exposure, radiance, dither);
}

std::array<std::uint8_t, 3> PictureBytes(const NaturalScene& natural, const Radiance& radiance,
                                         const std::array<float, 3>& dither) {
    const float exposure = natural.exposure;
    return {static_cast<std::uint8_t>(ToneByte(exposure, radiance[0], dither[0])),
            static_cast<std::uint8_t>(ToneByte(exposure, radiance[1], dither[1])),
            static_cast<std::uint8_t>(ToneByte(exposure, radiance[2], dither[2]))};
}

std::array<float, 3> DotDither(int column, int row) {
    // Two hashes of the dot, white noise; three 10-bit values of each, summed for a triangular spread.
    auto hash = [](std::uint32_t x) {
        x ^= x >> 16;
        x *= 0x7feb352dU;
        x ^= x >> 15;
        x *= 0x846ca68bU;
        x ^= x >> 16;
        return x;
    };
    const std::uint32_t seed =
        static_cast<std::uint32_t>(column) * 73856093U ^ static_cast<std::uint32_t>(row) * 19349663U;
    const std::uint32_t a = hash(seed), b = hash(seed + 0x9e3779b9U);
    std::array<float, 3> dither{};
    for (std::size_t c = 0; c < 3; ++c) {
        const auto shift = static_cast<std::uint32_t>(10 * c);
        dither[c] =
            (static_cast<float>((a >> shift) & 0x3ffU) + static_cast<float>((b >> shift) & 0x3ffU)) / 2046.0f - 0.5f;
    }
    return dither;
}

void PrepareNaturalAir(NaturalScene& natural, double turbidity, double farthest, int threads) {
    natural.sinSunAltitude = std::sin(natural.sunAltitude);
    natural.cosSunAltitude = std::cos(natural.sunAltitude);
    const double mieScattering = MieScatteringOf(turbidity);
    threads = std::max(threads, 1);
    BuildTransmittance(natural, mieScattering, threads);
    BuildPhases(natural);
    natural.sunlight.clear();
    std::vector<float> sunlight;
    const auto steps = static_cast<int>(kSunlightTop / kSunlightStep);
    for (int step = 0; step <= steps; ++step) {
        const Radiance light = TransmissionToSpace(natural, step * kSunlightStep, natural.sinSunAltitude);
        sunlight.insert(sunlight.end(), light.begin(), light.end());
    }
    natural.sunlight = std::move(sunlight);
    natural.skyIrradiance = {0, 0, 0};
    BuildSkyView(natural, mieScattering, threads);
    natural.skyIrradiance = LevelSkyIrradiance(natural, natural.sunwardSky);
    BuildAerial(natural, mieScattering, farthest, threads);

    // Exposed as a photograph: a grey card of 18 % lit by the sun and the sky shows in middle grey;
    // after sunset the exposure lengthens, but no further than a night keeps dark.
    const Radiance sun = SunlightAt(natural, natural.eyeHeight);
    const double sunOnLevel = std::max(std::sin(natural.sunAltitude), 0.0);
    std::array<float, 3> level{};
    for (std::size_t c = 0; c < 3; ++c) level[c] = static_cast<float>(sun[c] * sunOnLevel + natural.skyIrradiance[c]);
    const double card = 0.18 / kPi * Luminance(level);
    constexpr double kMiddleGrey = 0.32; // 1 - exp(-0.32) = 27 %, a photograph's middle
    // Facing a bright sky (the low sun before the eye) the camera shortens the exposure so that the
    // sky in the picture keeps its colours: its mean light shows no brighter than 1 - exp(-0.7).
    double skySum = 0;
    int skyCount = 0;
    for (int i = 0; i <= 8; ++i) {
        const double elevation = natural.centreElevation + natural.pictureHeight * (i / 8.0 - 0.5);
        if (elevation < 0) continue;
        for (int j = 0; j <= 16; ++j) {
            const double azimuth = natural.centreBearing + natural.pictureWidth * (j / 16.0 - 0.5) - natural.sunAzimuth;
            skySum += Luminance(SkyLight(natural, LookOf(elevation, azimuth)));
            ++skyCount;
        }
    }
    double exposure = kMiddleGrey / std::max(card, 1e-12);
    if (skyCount > 0 && skySum > 0) exposure = std::min(exposure, 0.7 / (skySum / skyCount));
    natural.exposure = static_cast<float>(std::min(exposure, 4000.0));
}

namespace {

// Paints sky row y (of the whole width) into its canvas, the columns' looks given.
void PaintNaturalSkyRow(const NaturalScene& natural, const EngineSettings& settings, const std::vector<Look>& columns,
                        int y, BandCanvas row) {
    const int W = settings.W, H = settings.H;
    const Look rowLook = LookOf(natural.centreElevation + (y - H / 2.0) / settings.Vs, 0);
    auto lookAt = [&](int x) { return LookAcross(rowLook, columns[static_cast<std::size_t>(x)]); };
    // The sky changes slowly but near the sun: it is worked out at every fourth dot of the row
    // and between them taken on a straight line, and at every dot near the sun.
    constexpr int kStep = 4;
    Radiance before = SkyLight(natural, lookAt(0));
    for (int x0 = 0; x0 < W; x0 += kStep) {
        const int x1 = std::min(x0 + kStep, W - 1);
        const Radiance after = x1 > x0 ? SkyLight(natural, lookAt(x1)) : before;
        const bool nearSun = CosineToSun(natural, lookAt(x0)) > 0.9 || CosineToSun(natural, lookAt(x1)) > 0.9;
        for (int x = x0; x < std::min(x0 + kStep, W); ++x) {
            Radiance light{};
            if (nearSun) {
                light = SkyLight(natural, lookAt(x));
            } else {
                const float f = x1 > x0 ? static_cast<float>(x - x0) / static_cast<float>(x1 - x0) : 0.0f;
                for (std::size_t c = 0; c < 3; ++c) light[c] = before[c] + (after[c] - before[c]) * f;
            }
            row.PutColour(y, x, PictureBytes(natural, light, DotDither(x, y)));
        }
        before = after;
    }
}

} // namespace

void PaintNaturalSky(Engine& engine, int threads) {
    const NaturalScene& natural = engine.natural;
    const EngineSettings& settings = engine.settings;
    const int W = settings.W, H = settings.H;
    std::vector<Look> columns(static_cast<std::size_t>(std::max(W, 0)));
    for (int x = 0; x < W; ++x)
        columns[static_cast<std::size_t>(x)] =
            LookOf(0, natural.centreBearing + (x - W / 2.0) / settings.Hs - natural.sunAzimuth);
    const ImagePlanes& picture = engine.picture;
    const BandCanvas canvas = PictureCanvas(engine, 0, W - 1);
    // Each thread paints whole rows, each row through a canvas of that row alone.
#pragma omp parallel for num_threads(std::max(threads, 1)) schedule(dynamic, 8)
    for (int y = 0; y < H; ++y) {
        const auto row = static_cast<std::size_t>(y);
        if (picture.red[row].size() < static_cast<std::size_t>(W) ||
            picture.green[row].size() < static_cast<std::size_t>(W) ||
            picture.blue[row].size() < static_cast<std::size_t>(W))
            continue;
        PaintNaturalSkyRow(natural, settings, columns, y, canvas.Rows(y, y));
    }
}

namespace {

// The threads of the set-up: the renderer's count, KESTAL_THREADS, else the cores free.
int SkyThreads(const RenderState& render) {
    if (render.threads > 0) return render.threads;
    if (const char* text = std::getenv("KESTAL_THREADS"); text != nullptr && *text != '\0') {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && value >= 1) return static_cast<int>(std::min(value, 1024L));
    }
    // As many as the machine has cores free, as the renderer's passes take.
    const int cores = std::max(1, omp_get_num_procs());
    const int others = std::max(RunnableThreads() - std::max(RunnableThreadsOfThisProgram(), 1), 0);
    return std::clamp(cores - others, 1, cores);
}

// Metres of the snow line by month, January first.
constexpr float kMonthSnowLines[12] = {1300, 1200, 1500, 2000, 2600, 3300, 4500, 5000, 4500, 3400, 2400, 1700};

} // namespace

int MonthOfDayNumber(double dayNumber) {
    // Days since 2000-01-01 12:00 UT, in Japan's time (9 hours ahead), to the civil calendar.
    const double localDays = dayNumber + 0.5 + 9.0 / 24;
    const auto days = static_cast<long long>(std::floor(localDays)) + 10957; // since 1970-01-01
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long dayOfEra = z - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shifted = (5 * dayOfYear + 2) / 153; // months from March
    return static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
}

float SeasonSnowLine(int month) { return kMonthSnowLines[static_cast<std::size_t>(std::clamp(month, 1, 12) - 1)]; }

void SetUpNaturalSky(Engine& engine, double sunAzimuth, double sunAltitude, double centreBearing,
                     double centreElevation) {
    const EngineSettings& settings = engine.settings;
    NaturalScene& natural = engine.natural;
    natural.active = true;
    const bool dated = settings.sunOption != 0;
    natural.sunAzimuth = dated ? sunAzimuth : kMorningSunAzimuthDegrees * kPi / 180;
    natural.sunAltitude = dated ? sunAltitude : kMorningSunAltitudeDegrees * kPi / 180;
    natural.eyeHeight = engine.view ? engine.view->height : 0;
    natural.centreBearing = centreBearing;
    natural.centreElevation = centreElevation;
    natural.pictureWidth = settings.Hs > 0 ? settings.W / settings.Hs : 1;
    natural.pictureHeight = settings.Vs > 0 ? settings.H / settings.Vs : 0.5;
    natural.month = dated ? MonthOfDayNumber(settings.dayNumber) : 5;
    // A snow line of the scene's own ("/$" not given) follows the season of a dated drawing.
    const bool snowLineGiven = settings.snowLine != SnowLineOf(SceneKind::Natural);
    natural.snowLine = dated && !snowLineGiven ? SeasonSnowLine(natural.month) : settings.snowLine;
    const int threads = SkyThreads(engine.render);
    const double farthest = engine.view ? engine.view->farthestDistance : 150000;
    PrepareNaturalAir(natural, settings.turbidity, farthest, threads);
    PaintNaturalSky(engine, threads);
}

void PaintNaturalSunDisc(Engine& engine, double discRadius) {
    const NaturalScene& natural = engine.natural;
    const EngineSettings& settings = engine.settings;
    if (!natural.active || natural.sunAltitude < -discRadius) return;
    // The disc outshines every exposure: its brightest channel full, the others by the air's
    // colouring of the light.
    const Radiance light = SunlightAt(natural, natural.eyeHeight);
    const float brightest = std::max({light[0], light[1], light[2], 1e-9f});
    double offset = natural.sunAzimuth - natural.centreBearing;
    offset = std::remainder(offset, 2 * kPi);
    const double x = offset * settings.Hs + settings.W / 2.0;
    const double y = (natural.sunAltitude - natural.centreElevation) * settings.Vs + settings.H / 2.0;
    const double rx = discRadius * settings.Hs + 1, ry = discRadius * settings.Vs + 1;
    ImagePlanes& picture = engine.picture;
    for (int py = static_cast<int>(std::floor(y - ry)); py <= static_cast<int>(std::ceil(y + ry)); ++py) {
        if (py < 0 || py >= settings.H || picture.red[static_cast<std::size_t>(py)].empty()) continue;
        for (int px = static_cast<int>(std::floor(x - rx)); px <= static_cast<int>(std::ceil(x + rx)); ++px) {
            if (px < 0 || px >= settings.W) continue;
            // The part of the dot inside the disc, from its distance to the rim in dots.
            const double dx = (px - x) / settings.Hs, dy = (py - y) / settings.Vs;
            const double rim = (discRadius - std::sqrt(dx * dx + dy * dy)) * std::min(settings.Hs, settings.Vs);
            const double cover = std::clamp(rim + 0.5, 0.0, 1.0);
            if (cover <= 0) continue;
            const auto row = static_cast<std::size_t>(py), column = static_cast<std::size_t>(px);
            // The disc is never darker than the sky's glow round it.
            const Radiance glow = SkyLight(
                natural, LookOf(natural.centreElevation + (py - settings.H / 2.0) / settings.Vs,
                                natural.centreBearing + (px - settings.W / 2.0) / settings.Hs - natural.sunAzimuth));
            auto mix = [&](std::uint8_t& byte, double share, float sky) {
                // The disc's light over the glow, its brightest channel exposed far past white.
                const double value = PictureByte(natural, static_cast<float>(sky + share * 8 / natural.exposure), 0);
                byte = static_cast<std::uint8_t>(std::clamp(std::lround(byte + (value - byte) * cover), 0L, 255L));
            };
            mix(picture.red[row][column], light[0] / brightest, glow[0]);
            mix(picture.green[row][column], light[1] / brightest, glow[1]);
            mix(picture.blue[row][column], light[2] / brightest, glow[2]);
        }
    }
}

} // namespace kestal
