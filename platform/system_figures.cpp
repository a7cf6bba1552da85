#include "platform/system_figures.h"

#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/memory_budget.h"

namespace kestal {

namespace {

std::string ReadWholeFile(const char* name) {
    std::ifstream in(name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of "key: value" lines of /proc/meminfo, kilobytes; -1 when absent.
long long MemInfoKb(const std::string& memInfo, std::string_view key) {
    std::istringstream lines(memInfo);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == ':')
            return std::atoll(line.c_str() + key.size() + 1);
    }
    return -1;
}

int Percent(long long part, long long whole) {
    if (whole <= 0) return 100;
    return static_cast<int>(std::clamp(part * 100 / whole, 0LL, 100LL));
}

// The value after "key" and blanks and ":" on the first line that begins with key, or "".
std::string CpuInfoValue(std::string_view cpuInfo, std::string_view key) {
    std::istringstream lines{std::string(cpuInfo)};
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, key.size(), key) != 0) continue;
        const std::size_t colon = line.find(':', key.size());
        if (colon == std::string::npos || line.find_first_not_of(" \t", key.size()) != colon) continue;
        const std::size_t value = line.find_first_not_of(" \t", colon + 1);
        return value == std::string::npos ? std::string() : line.substr(value);
    }
    return {};
}

bool HasWord(const std::string& words, std::string_view word) {
    std::istringstream in(words);
    for (std::string w; in >> w;)
        if (w == word) return true;
    return false;
}

} // namespace

double VersionNumber(std::string_view text) {
    int major = 0, minor = 0;
    std::size_t i = 0;
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && major < 100000; ++i)
        major = major * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9' && minor < 100; ++i)
            minor = minor * 10 + (text[i] - '0');
    return major + std::min(minor, 99) / 100.0;
}

// The processor class: Linux runs on no 80286. On x86 the kernel's "cpu family" is 3 for an
// 80386 and 4 or more for an i486 and its successors; 64-bit x86 reports 6 or more. Any other
// processor Linux runs on is a 32-bit or 64-bit one and counts as "i486 or upper".
// The floating-point unit: the "fpu" flag on x86, "fp" (64-bit) or "vfp" (32-bit) among the
// features of an ARM; other 64-bit processors always have one.
unsigned WinFlagsFromCpuInfo(std::string_view cpuInfo, std::string_view machine) {
    unsigned flags = 0;
    const bool x86 = machine == "x86_64" || (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86");
    if (x86) {
        const std::string family = CpuInfoValue(cpuInfo, "cpu family");
        flags |= (!family.empty() && std::atoi(family.c_str()) <= 3) ? kWfCpu386 : kWfCpu486;
        if (HasWord(CpuInfoValue(cpuInfo, "flags"), "fpu")) flags |= kWf80x87;
        return flags;
    }
    flags |= kWfCpu486;
    const std::string features = CpuInfoValue(cpuInfo, "Features");
    // A listed floating-point unit, or a 64-bit processor that lists no features (all have one).
    if (HasWord(features, "fp") || HasWord(features, "vfp") || HasWord(features, "vfpv3") ||
        HasWord(features, "vfpv4") || (features.empty() && sizeof(void*) >= 8))
        flags |= kWf80x87;
    return flags;
}

SystemFigures ReadSystemFigures() {
    SystemFigures figures;
    struct utsname system {};
    std::string machine;
    if (::uname(&system) == 0) {
        // The operating system's version stands for the DOS version: the kernel's release.
        figures.dosVersion = VersionNumber(system.release);
        machine = system.machine;
    }
    figures.winFlags = WinFlagsFromCpuInfo(ReadWholeFile("/proc/cpuinfo"), machine);

    // The three free resources of the old system have no counterpart; the figures that limit a
    // drawing here take their places, each as the percent still free:
    //   system resources - the physical memory available (MemAvailable of MemTotal);
    //   GDI resources    - the files this program may still open (its open-file limit less the
    //                      files open now);
    //   user resources   - the file entries (inodes) still free on the current folder's file system.
    const std::string memInfo = ReadWholeFile("/proc/meminfo");
    figures.systemResource = Percent(MemInfoKb(memInfo, "MemAvailable"), MemInfoKb(memInfo, "MemTotal"));
    struct rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        std::error_code error;
        long long open = 0;
        for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
             !error && it != std::filesystem::directory_iterator(); it.increment(error))
            ++open;
        const auto limit = static_cast<long long>(std::min<rlim_t>(files.rlim_cur, LLONG_MAX));
        figures.gdiResource = Percent(limit - open, limit);
    } else {
        figures.gdiResource = 100;
    }
    // The free global memory: the memory the memory rule lets a drawing use (KESTAL_MEMORY when
    // it is set, else the memory available), so the indicator says what the next drawing will get.
    figures.freeMemory = LargestAllocatableBlock();

    char folder[PATH_MAX];
    if (::getcwd(folder, sizeof folder) != nullptr) figures.currentDirectory = folder;
    struct statvfs space {};
    if (::statvfs(".", &space) == 0) {
        figures.userResource =
            space.f_files == 0 ? 100
                               : Percent(static_cast<long long>(space.f_favail), static_cast<long long>(space.f_files));
        // The free space of the current drive: the blocks free to this program. A folder the program
        // may not write, or a file system mounted read-only, holds no space for a picture: 0.
        const bool writable = (space.f_flag & ST_RDONLY) == 0 && ::access(".", W_OK) == 0;
        const long double bytes = static_cast<long double>(space.f_bavail) * static_cast<long double>(space.f_frsize);
        figures.driveFreeKb = writable ? static_cast<long long>(std::min<long double>(bytes / 1024, 9.0e18L)) : 0;
    }
    return figures;
}

int RunnableThreadsFromStat(std::string_view stat) {
    constexpr std::string_view kKey = "procs_running ";
    for (std::size_t at = 0; at < stat.size();) {
        const std::size_t end = std::min(stat.find('\n', at), stat.size());
        const std::string_view line = stat.substr(at, end - at);
        if (line.substr(0, kKey.size()) == kKey) {
            int count = 0;
            for (const char digit : line.substr(kKey.size())) {
                if (digit < '0' || digit > '9') break;
                count = std::min(count * 10 + (digit - '0'), 1 << 20);
            }
            return count;
        }
        at = end + 1;
    }
    return 0;
}

int RunnableThreads() { return RunnableThreadsFromStat(ReadWholeFile("/proc/stat")); }

bool RunnableInTaskStat(std::string_view stat) {
    // "pid (name) state ...": the name may hold spaces and parentheses, the last ')' ends it.
    const std::size_t close = stat.rfind(')');
    return close != std::string_view::npos && close + 2 < stat.size() && stat[close + 2] == 'R';
}

int RunnableThreadsOfThisProgram() {
    int count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator task("/proc/self/task", error), end; !error && task != end;
         task.increment(error)) {
        const std::string stat = ReadWholeFile((task->path() / "stat").c_str());
        if (RunnableInTaskStat(stat)) ++count;
    }
    return count;
}

} // namespace kestal
