#pragma once
// Rounding helpers of the engine. nearest: to the nearest whole number, a half to the even
// neighbour (the default rounding mode); trunc: toward zero; Int and Frac keep the sign.

#include <cmath>
#include <cstdint>
#include <limits>

namespace kestal {

inline double Nearest(double x) { return std::nearbyint(x); }
// nearest(x) as a 32-bit integer. A value beyond the range gives the nearest limit and NaN gives
// 0, so that a wild option value cannot make the conversion undefined.
inline int NearestInt(double x) {
    const double r = std::nearbyint(x);
    if (std::isnan(r)) return 0;
    if (r >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (r <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}
// nearest(x) as a 64-bit integer, limited in the same way.
inline std::int64_t NearestInt64(double x) {
    const double r = std::nearbyint(x);
    if (std::isnan(r)) return 0;
    if (r >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}
// nearest(x) for a column or row offset of the picture (Xoff, Yoff): limited to 2^30 dots either
// way, far outside any picture, so that adding a picture size to it cannot overflow.
inline int NearestOffset(double x) {
    constexpr int kLimit = 1 << 30;
    const double r = std::nearbyint(x);
    if (std::isnan(r)) return 0;
    if (r >= kLimit) return kLimit;
    if (r <= -kLimit) return -kLimit;
    return static_cast<int>(r);
}
inline double Trunc(double x) { return std::trunc(x); }
inline double Int(double x) { return std::trunc(x); }
inline double Frac(double x) { return x - std::trunc(x); }

} // namespace kestal
