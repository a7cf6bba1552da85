#pragma once
// Figures of the machine for the trouble shooter, in the terms of the old platform's calls: the
// processor and floating-point flags of GetWinFlags, the system's version of GetVersion, the free
// resources of GetFreeSystemResources, the free memory of GetFreeSpace and the free space of the
// current drive. On Linux each is taken from the kernel and the C library; how is said where each
// is read (system_figures.cpp).

#include <string>
#include <string_view>

namespace kestal {

// The flags of GetWinFlags that the trouble shooter reads.
inline constexpr unsigned kWfCpu286 = 0x0002;
inline constexpr unsigned kWfCpu386 = 0x0004;
inline constexpr unsigned kWfCpu486 = 0x0008;
inline constexpr unsigned kWf80x87 = 0x0400;

struct SystemFigures {
    double dosVersion = 0;     // the operating system's version: major + minor / 100
    double windowsVersion = 0; // the window system's version, major + minor / 100 (the desktop
                               // program gives its toolkit's version)
    unsigned winFlags = 0;     // kWfCpu... and kWf80x87
    int systemResource = 0;    // free resources, percent
    int gdiResource = 0;
    int userResource = 0;
    long long freeMemory = 0; // bytes a drawing may use
    std::string currentDirectory;
    long long driveFreeKb = 0; // free space of the current folder's file system, kilobytes; 0 when
                               // the folder cannot be written
};

// The figures of this machine and of the current folder (windowsVersion left 0).
SystemFigures ReadSystemFigures();

// Threads of the whole machine that are running or ready to run at this moment, the calling one
// among them (procs_running of /proc/stat); 0 when the kernel does not tell.
int RunnableThreads();
// procs_running of the text of /proc/stat; 0 when it has none.
int RunnableThreadsFromStat(std::string_view stat);
// Threads of this program that are running or ready to run at this moment (the calling one among
// them), from /proc/self/task.
int RunnableThreadsOfThisProgram();
// Whether the text of a /proc/.../stat file gives the state R (running or ready to run).
bool RunnableInTaskStat(std::string_view stat);

// The processor flags from the kernel's /proc/cpuinfo text and the machine name of uname.
unsigned WinFlagsFromCpuInfo(std::string_view cpuInfo, std::string_view machine);
// major + minor / 100 of a version text such as "6.1.0-18-amd64" or "6.4.2"; 0 when it has none.
double VersionNumber(std::string_view text);

} // namespace kestal
