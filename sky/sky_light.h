#pragma once
// The sky's light: the state of the sky for the sun and moon, the moon's age and light, the
// transmission of sunlight through the air, and the scattered light along one line of sight.

#include <array>
#include <cstdint>
#include <span>

namespace kestal {

// Half the synodic month and the whole one, days: the moon is full at the half.
constexpr double kHalfSynodicMonth = 14.765294155;
constexpr double kSynodicMonth = 29.53058831;

enum class SkyState : std::uint8_t { Day, LowSun, Twilight, MoonlitNight, DarkNight };

// Altitudes in radians, refraction included.
SkyState SkyStateOf(double sunAltitude, double moonAltitude);
// Days since new moon, 0 to one synodic month, for the series time t.
double MoonAgeOf(double t);
// Brightness of the moonlit sky: 0 when the moon is down, largest at full moon with the moon high.
double MoonLightOf(double moonAltitude, double moonAge);

// Share of sunlight that reaches height metres through the day's air and through the low sun's
// long path; k is a channel's extinction per kilometre at sea-level density.
float DayTransmission(double k, double height);
float DawnTransmission(double k, double height);

// The air around the eye: the Earth's radius and the eye's height above sea level, metres.
struct Atmosphere {
    double earthRadius = 6378137;
    double eyeHeight = 0;
};

// Light scattered toward the eye along a line of sight with the given zenith angle (radians), in
// 50 steps, for the channels whose coefficients are given. transmission holds each channel's running
// transmission and is left with its final value. The day kind uses a step factor (10 or 100) and a
// phase of phaseScale x (1 + cos^2); the dawn kind follows the low sun's light in long steps.
std::array<double, 3> DaySkyIntegral(const Atmosphere& air, double zenithAngle, double stepFactor, double phaseScale,
                                     std::span<const double> coefficients, std::span<float> transmission);
std::array<double, 3> DawnSkyIntegral(const Atmosphere& air, double zenithAngle, std::span<const double> coefficients,
                                      std::span<float> transmission);
// The squared cosine of the zenith angle held to 90..135 degrees, as the dawn integral uses it.
double DawnSlope(double zenithAngle);

} // namespace kestal
