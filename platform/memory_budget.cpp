/*
 * Decides how many bytes one block may take: a KESTAL_MEMORY text that parses wins, and one that
 * does not is treated as if it were unset.
 */
#include "platform/memory_budget.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

namespace kestal {

std::optional<long long> ParseMemoryBudget(std::string_view text) {
    if (text.empty()) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Tested before multiplying, so the next line cannot overflow: were the maximum 99, digit
        // 5 would allow a value up to 9.
        if (value > (std::numeric_limits<long long>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

long long AvailableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        // The figure is in kilobytes and follows the 13 characters of the key.
        if (line.rfind("MemAvailable:", 0) == 0) return std::atoll(line.c_str() + 13) * 1024;
    }
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) return static_cast<long long>(pages) * pageSize;
    return std::numeric_limits<long long>::max();
}

long long LargestAllocatableBlock() {
    if (const char* budget = std::getenv("KESTAL_MEMORY")) {
        if (const std::optional<long long> value = ParseMemoryBudget(budget)) return *value;
    }
    return AvailableMemory();
}

} // namespace kestal
