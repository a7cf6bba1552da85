// Linked into a copy of kestal-engine with -Wl,--wrap=rename: a signal raised in the program at the
// moment it renames a finished file to its final name, just before the rename or just after it.
// KESTAL_PROBE_SIGNAL names the signal's number, KESTAL_PROBE_RENAMED the end of the final name
// whose rename it hits (".BMP", ".csv"), KESTAL_PROBE_MOMENT "before" or "after".

#include <csignal>
#include <cstdlib>
#include <cstring>

extern "C" int __real_rename(const char* from, const char* to); // NOLINT(bugprone-reserved-identifier)

namespace {

bool EndsWith(const char* text, const char* end) {
    const std::size_t length = std::strlen(text), endLength = std::strlen(end);
    return length >= endLength && std::strcmp(text + length - endLength, end) == 0;
}

} // namespace

extern "C" int __wrap_rename(const char* from, const char* to) { // NOLINT(bugprone-reserved-identifier)
    const char* signalText = std::getenv("KESTAL_PROBE_SIGNAL");
    const char* renamed = std::getenv("KESTAL_PROBE_RENAMED");
    const char* moment = std::getenv("KESTAL_PROBE_MOMENT");
    const bool hit = signalText != nullptr && renamed != nullptr && moment != nullptr && EndsWith(to, renamed);
    const int signalNumber = hit ? std::atoi(signalText) : 0;
    const bool before = hit && std::strcmp(moment, "before") == 0;
    if (before) std::raise(signalNumber);
    const int result = __real_rename(from, to);
    if (hit && !before) std::raise(signalNumber);
    return result;
}
