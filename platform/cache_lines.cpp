#include "platform/cache_lines.h"

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace kestal {
namespace {

constexpr std::size_t kLineBytes = 64;

#if defined(__x86_64__) || defined(__i386__)
// PREFETCHW, which processors without it may not take as a hint: used only where cpuid lists it
// (extended leaf 1, ECX bit 8).
bool HasPrefetchW() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(0x80000001U, &eax, &ebx, &ecx, &edx) != 0 && (ecx & (1U << 8)) != 0;
}

// Written out: building for processors that may lack it, the compiler makes a write prefetch a
// read prefetch, which brings a line but not the right to write it.
void PrefetchLinesW(const char* at, const char* end) {
    for (; at < end; at += kLineBytes) asm volatile("prefetchw %0" : : "m"(*at));
}
#endif

} // namespace

void PrefetchForWriting(const void* first, std::size_t bytes) {
    // The lines that lie wholly within the bytes: the lines at either end may be another thread's
    // to write as well, and are left to be taken when written.
    const auto start = reinterpret_cast<std::uintptr_t>(first);
    const char* at = static_cast<const char*>(first) + (kLineBytes - start % kLineBytes) % kLineBytes;
    const char* const end = static_cast<const char*>(first) + bytes - (start + bytes) % kLineBytes;
#if defined(__x86_64__) || defined(__i386__)
    static const bool prefetchW = HasPrefetchW();
    if (prefetchW) PrefetchLinesW(at, end);
#else
    for (; at < end; at += kLineBytes) __builtin_prefetch(at, 1);
#endif
}

} // namespace kestal
