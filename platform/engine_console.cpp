#include "platform/engine_console.h"

#include <cmath>
#include <cstdio>

namespace kestal {

void EngineConsole::WriteInt(long long value, int width) {
    char text[64];
    std::snprintf(text, sizeof text, "%*lld", width, value);
    Write(text);
}

void EngineConsole::WriteReal(double value, int width, int decimals) {
    // A value exactly halfway between two shown numbers (0.25 with one decimal) goes away from
    // zero, as a person reading the report expects; every other value is rounded correctly from
    // its binary form. Scaled in extended precision, the tie test is exact for a few decimals.
    double shown = value;
    if (decimals >= 0 && decimals <= 4 && std::isfinite(value)) {
        const long double scaled = static_cast<long double>(value) * std::pow(10.0L, decimals);
        const long double whole = std::floor(std::fabs(scaled));
        if (std::fabs(scaled) - whole == 0.5L)
            shown = static_cast<double>(std::copysign(whole + 1, scaled) / std::pow(10.0L, decimals));
    }
    char text[512];
    std::snprintf(text, sizeof text, "%*.*f", width, decimals, shown);
    Write(text);
}

} // namespace kestal
