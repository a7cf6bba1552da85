/*
 * Models sky light by walking a line of sight in fixed steps and adding up, per colour channel,
 * what each step scatters toward the eye. DaySkyIntegral and DawnSkyIntegral clamp the angle and
 * choose step size, phase and slope for the shared SkyIntegral, which also leaves the line's
 * transmission in the caller's span. Separate helpers sort the hour by sun and moon altitude and
 * estimate the moon's age and light.
 */
#include "sky/sky_light.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/angles.h"

namespace kestal {

namespace {

constexpr double kDegree = kPi / 180;
constexpr int kSkySteps = 50;

enum class SkyKind { Day, Dawn };

// dist grows with the zenith angle so that low lines of sight reach far through the air; g turns the
// distance along the line into height above the Earth (for the dawn kind the line bends upward).
std::array<double, 3> SkyIntegral(SkyKind kind, const Atmosphere& air, double theta, double stepFactor, double phase,
                                  double g, std::span<const double> coefficients, std::span<float> transmission) {
    std::array<double, 3> sums{};
    const std::size_t channels = std::min({coefficients.size(), transmission.size(), sums.size()});
    for (std::size_t channel = 0; channel < channels; ++channel) transmission[channel] = 1.0f;

    const double thetaDegrees = theta / kDegree;
    const double centreRadius = air.earthRadius + air.eyeHeight;
    for (int i = 1; i <= kSkySteps; ++i) {
        // The middle of step i. For the dawn kind at 90 degrees a step is 100 * 90 + 500 = 9500 m,
        // so the first middle lies at 4750 m.
        const double dist = (stepFactor * thetaDegrees + 500) * (i - 0.5);
        double height =
            std::sqrt(dist * dist + centreRadius * centreRadius + 2 * centreRadius * dist * g) - air.earthRadius;
        // A day line below the horizontal can run under the ground; its height is then held at 0.
        if (height < 0) height = 0;
        const double density = std::exp(-height * (8.4e-14 * height * height + 9.89e-05));
        for (std::size_t channel = 0; channel < channels; ++channel) {
            const double k = coefficients[channel];
            // The bracket is the step length of dist in kilometres, 9.5 in that example, so the
            // two must change together.
            const double depth = k * density * ((stepFactor * thetaDegrees) / 1000 + 0.5);
            transmission[channel] = static_cast<float>(transmission[channel] * std::exp(-depth));
            const double light = kind == SkyKind::Day ? DayTransmission(k, height) : DawnTransmission(k, height);
            sums[channel] += light * depth * phase * transmission[channel];
        }
    }
    return sums;
}

} // namespace

SkyState SkyStateOf(double sunAltitude, double moonAltitude) {
    const double limit = 7.2 * kDegree;
    // The moon counts only once the sun is at or below -7.2 degrees. A sun at exactly 0 is
    // Twilight.
    if (sunAltitude > limit) return SkyState::Day;
    if (sunAltitude > 0) return SkyState::LowSun;
    if (sunAltitude > -limit) return SkyState::Twilight;
    if (moonAltitude > 0) return SkyState::MoonlitNight;
    return SkyState::DarkNight;
}

double MoonAgeOf(double t) {
    // The result lies from 0 to one synodic month, both ends possible. fmod keeps the sign, so a
    // negative remainder still gains a month below.
    double age = t + 17.7;
    // Far from the series' start, months are not counted one by one: a day number of many digits
    // would take ages or never end. Nearer, the months are taken away as they always were.
    if (!(std::abs(age) < kSynodicMonth * 1e6)) age = std::fmod(age, kSynodicMonth);
    while (age < 0) age += kSynodicMonth;
    while (age > kSynodicMonth) age -= kSynodicMonth;
    return age;
}

double MoonLightOf(double moonAltitude, double moonAge) {
    if (moonAltitude < 0) return 0;
    // Rises with altitude to 1 - 1/e = 0.63 at the zenith, times a tent over the age that peaks at
    // half a month and is 0 at new moon.
    return (1 - std::exp(-moonAltitude / (kPi / 2))) * (kHalfSynodicMonth - std::abs(moonAge - kHalfSynodicMonth)) *
           3.0;
}

float DayTransmission(double k, double height) {
    return static_cast<float>(std::exp((0.000394065 - 4.2997 * k) * 9277.599 / (8127.38 + height)));
}

float DawnTransmission(double k, double height) {
    return static_cast<float>(std::exp(std::exp(2783200 / (height + 160496)) * (1.904e-10 - 4.7347e-06 * k)));
}

std::array<double, 3> DaySkyIntegral(const Atmosphere& air, double zenithAngle, double stepFactor, double phaseScale,
                                     std::span<const double> coefficients, std::span<float> transmission) {
    const double theta = std::clamp(zenithAngle, 0.0, kPi);
    const double c = std::cos(theta);
    return SkyIntegral(SkyKind::Day, air, theta, stepFactor, phaseScale * (1 + c * c), c, coefficients, transmission);
}

double DawnSlope(double zenithAngle) {
    // Same clamp as in DawnSkyIntegral, so slope and angle agree; it runs from 0 at 90 degrees to
    // 0.5 at 135.
    const double c = std::cos(std::clamp(zenithAngle, kPi / 2, 3 * kPi / 4));
    return c * c;
}

std::array<double, 3> DawnSkyIntegral(const Atmosphere& air, double zenithAngle, std::span<const double> coefficients,
                                      std::span<float> transmission) {
    const double theta = std::clamp(zenithAngle, kPi / 2, 3 * kPi / 4);
    return SkyIntegral(SkyKind::Dawn, air, theta, 100, 1, DawnSlope(zenithAngle), coefficients, transmission);
}

} // namespace kestal
