#pragma once
// Rounding helpers of the engine. nearest: to the nearest whole number, a half to the even
// neighbour (the default rounding mode); trunc: toward zero; Int and Frac keep the sign.

#include <cmath>

namespace kestal {

inline double Nearest(double x) { return std::nearbyint(x); }
inline int NearestInt(double x) { return static_cast<int>(std::nearbyint(x)); }
inline double Trunc(double x) { return std::trunc(x); }
inline double Int(double x) { return std::trunc(x); }
inline double Frac(double x) { return x - std::trunc(x); }

} // namespace kestal
