// The machine's figures for the trouble shooter: processor and floating-point flags from the
// kernel's processor list, version numbers, and the figures of this machine.

#include <gtest/gtest.h>

#include "platform/system_figures.h"

using namespace kestal;

// The machine name goes with the text because the ARM lists have no cpu family line to read a
// processor generation from.
struct CpuCase {
    const char* what;
    const char* cpuInfo;
    const char* machine;
    unsigned flags;
};

TEST(WinFlagsFromCpuInfo, MapsTheKernelsProcessorOntoTheOldFlags) {
    // Family 3 gives the 386 flag; families 4, 5 and 6 share the 486 flag, the highest used here.
    // The coprocessor flag comes from a whole word in the list, fpu on x86 and fp on 64-bit ARM,
    // so fpux does not count.
    const CpuCase cases[] = {
        {"x86-64 with an fpu", "processor\t: 0\ncpu family\t: 6\nflags\t\t: fpu vme de pse\n", "x86_64",
         kWfCpu486 | kWf80x87},
        {"an i486 without an fpu", "processor\t: 0\ncpu family\t: 4\nflags\t\t: vme\n", "i486", kWfCpu486},
        {"an 80386 with a coprocessor", "cpu family\t: 3\nflags\t\t: fpu\n", "i386", kWfCpu386 | kWf80x87},
        {"the flag must be a whole word", "cpu family\t: 5\nflags\t\t: fpux vme\n", "i586", kWfCpu486},
        {"64-bit ARM with fp", "processor\t: 0\nFeatures\t: fp asimd evtstrm\n", "aarch64", kWfCpu486 | kWf80x87},
        {"32-bit ARM without vfp", "processor\t: 0\nFeatures\t: half thumb\n", "armv7l", kWfCpu486},
    };
    for (const CpuCase& c : cases) EXPECT_EQ(WinFlagsFromCpuInfo(c.cpuInfo, c.machine), c.flags) << c.what;
}

TEST(VersionNumber, IsMajorPlusMinorHundredths) {
    // The minor number counts as hundredths, so 6.1 is 6 + 1 / 100 = 6.01 and not 6.1; that keeps
    // 5.15 above 5.2. The third number is ignored, and text without a leading number gives 0.
    EXPECT_DOUBLE_EQ(VersionNumber("6.1.0-18-amd64"), 6.01);
    EXPECT_DOUBLE_EQ(VersionNumber("5.15.0"), 5.15);
    EXPECT_DOUBLE_EQ(VersionNumber("6.4.2"), 6.04);
    EXPECT_DOUBLE_EQ(VersionNumber("3"), 3.0);
    EXPECT_DOUBLE_EQ(VersionNumber("unknown"), 0.0);
    EXPECT_DOUBLE_EQ(VersionNumber(""), 0.0);
}

TEST(ReadSystemFigures, GivesThisMachinesFigures) {
    // These values differ from machine to machine, so just their ranges are checked.
    const SystemFigures figures = ReadSystemFigures();
    EXPECT_GT(figures.dosVersion, 2.0);
    EXPECT_NE(figures.winFlags & (kWfCpu386 | kWfCpu486), 0u);
    EXPECT_GT(figures.freeMemory, 0);
    EXPECT_FALSE(figures.currentDirectory.empty());
    for (const int percent : {figures.systemResource, figures.gdiResource, figures.userResource}) {
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
    }
}

// What the drawing's thread count is taken from: the machine's runnable threads and this
// program's own.
TEST(RunnableThreads, AreReadFromTheKernelsTexts) {
    // The count follows its label wherever the line stands, with or without a line end; a text
    // without the label gives 0.
    EXPECT_EQ(RunnableThreadsFromStat("cpu  1 2 3\nintr 5 6\nctxt 99\nprocs_running 7\nprocs_blocked 1\n"), 7);
    EXPECT_EQ(RunnableThreadsFromStat("procs_running 12"), 12);
    EXPECT_EQ(RunnableThreadsFromStat("cpu 1 2\nprocs_blocked 3\n"), 0);
    EXPECT_EQ(RunnableThreadsFromStat(""), 0);
    EXPECT_TRUE(RunnableInTaskStat("4242 (kestal) R 1 4242 4242 0 -1"));
    EXPECT_FALSE(RunnableInTaskStat("4242 (kestal) S 1 4242 4242 0 -1"));
    // The program name may itself hold brackets and blanks, so the state letter is the one after
    // the last closing bracket. An R inside the name must not count.
    EXPECT_TRUE(RunnableInTaskStat("17 (a name) with) R 1 2"));
    EXPECT_FALSE(RunnableInTaskStat("17 (a (R) name) S 1 2"));
    EXPECT_FALSE(RunnableInTaskStat("garbage"));
    // This thread runs while it asks.
    EXPECT_GE(RunnableThreads(), 1);
    EXPECT_GE(RunnableThreadsOfThisProgram(), 1);
}
