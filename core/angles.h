#pragma once
// The engine's own trigonometric functions, in radians. The sky computations and the renderer use
// these rather than the library forms because their results at the edges are part of the pictures:
// ArcTan2 gives angles between -pi/2 and 3pi/2, TanClamped never leaves -1000..1000.
// Degrees and radians are converted with the true value of pi.

#include <cmath>
#include <numbers>

namespace kestal {

inline constexpr double kPi = std::numbers::pi;

// The angle of the point (x, y): -pi/2 when both are 0; between -pi/2 and 3pi/2.
inline double ArcTan2(double y, double x) {
    if (x == 0) return y > 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
    if (x > 0) return std::atan(y / x);
    return std::atan(y / x) + std::numbers::pi;
}

// tan x, held at -1000 and 1000 within 0.001 of -pi/2 and pi/2.
inline double TanClamped(double x) {
    constexpr double limit = std::numbers::pi / 2 - 0.001;
    if (x < -limit) return -1000;
    if (x > limit) return 1000;
    return std::sin(x) / std::cos(x);
}

// arcsin x for -1 <= x <= 1 (callers keep x in that range).
inline double ArcSin(double x) {
    if (x == 1) return std::numbers::pi / 2;
    if (x == -1) return -std::numbers::pi / 2;
    return std::atan(x / std::sqrt(1 - x * x));
}

} // namespace kestal
