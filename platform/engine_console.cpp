#include "platform/engine_console.h"

#include <cstdio>

namespace kestal {

void EngineConsole::WriteInt(long long value, int width) {
    char text[64];
    std::snprintf(text, sizeof text, "%*lld", width, value);
    Write(text);
}

void EngineConsole::WriteReal(double value, int width, int decimals) {
    char text[512];
    std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
    Write(text);
}

} // namespace kestal
