// KESTAL_THREADS: a number that is not one is said to be wrong, not ignored in silence, and a
// number far beyond the cores (999 started 1,024 threads, 6 s instead of 0.17 s) is lowered to a
// few threads per core, and said so.

#include <gtest/gtest.h>

#include <omp.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "render/row_samples.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/temp_folder.h"

namespace kestal {
namespace {

// Sets KESTAL_THREADS for its life and puts back what was there.
class ThreadsVariable {
public:
    explicit ThreadsVariable(const char* value) {
        // The value is copied into a string at once, because the pointer getenv returns may no
        // longer hold once setenv or unsetenv has changed the environment.
        if (const char* before = std::getenv("KESTAL_THREADS")) before_ = before, had_ = true;
        // A null value removes the variable, while an empty string sets it to nothing; the table
        // below tries both.
        if (value == nullptr) {
            ::unsetenv("KESTAL_THREADS");
        } else {
            ::setenv("KESTAL_THREADS", value, 1);
        }
    }
    ~ThreadsVariable() {
        if (had_) {
            ::setenv("KESTAL_THREADS", before_.c_str(), 1);
        } else {
            ::unsetenv("KESTAL_THREADS");
        }
    }
    // A copy would restore the variable a second time when it is destroyed, perhaps after another
    // value has been set.
    ThreadsVariable(const ThreadsVariable&) = delete;
    ThreadsVariable& operator=(const ThreadsVariable&) = delete;

private:
    std::string before_;
    // Kept apart from before_ so that a variable that was set but empty is put back as empty and
    // not removed.
    bool had_ = false;
};

TEST(ThreadsSetting, AWrongOrExcessiveValueIsSaid) {
    const int most = kThreadsPerCore * std::max(1, omp_get_num_procs());
    struct Case {
        const char* value;
        int threads;
        const char* problem;
    };
    // Zero threads goes with unset, empty and wrong values alike; only the problem text tells a
    // wrong value from an absent one. "8 " shows that a trailing blank already makes a number
    // wrong.
    const Case cases[] = {
        {nullptr, 0, ""},
        {"", 0, ""},
        {"3", 3, ""},
        {"1", 1, ""},
        {"0", 0, "whole number of threads from 1, not \"0\""},
        {"-2", 0, "not \"-2\""},
        {"four", 0, "not \"four\""},
        {"8 ", 0, "not \"8 \""},
        {"99999999999999999999", 0, "not \"99999999999999999999\""},
    };
    for (const Case& c : cases) {
        const ThreadsVariable variable(c.value);
        const ThreadSetting setting = ThreadsFromEnvironment();
        const std::string shown = c.value == nullptr ? "(unset)" : c.value;
        EXPECT_EQ(setting.threads, c.threads) << shown;
        // An empty fragment would be found in every message, so these cases compare the whole text
        // instead.
        if (*c.problem == '\0') {
            EXPECT_EQ(setting.problem, "") << shown;
        } else {
            EXPECT_NE(setting.problem.find(c.problem), std::string::npos) << shown << ": " << setting.problem;
        }
    }
    // One above the limit is the smallest value that must be lowered. The limit depends on the
    // machine's processors, so this case cannot stand in the constant table.
    const std::string tooMany = std::to_string(most + 1);
    const ThreadsVariable variable(tooMany.c_str());
    const ThreadSetting setting = ThreadsFromEnvironment();
    EXPECT_EQ(setting.threads, most);
    EXPECT_NE(setting.problem.find("KESTAL_THREADS=" + tooMany + " is more than"), std::string::npos)
        << setting.problem;
}

TEST(ThreadsSetting, TheCommandLineEngineSaysWhatIsWrongAndDraws) {
    fixtures::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string tooMany = std::to_string(kThreadsPerCore * std::max(1, omp_get_num_procs()) + 1);
    for (const std::string& value : {std::string("four"), tooMany}) {
        // Lives for one pass of the loop, so the variable is set before the program starts and put
        // back before the next value.
        const ThreadsVariable variable(value.c_str());
        const std::string outputFile = folder.Path() + "/output.txt";
        const int status =
            fixtures::RunProgramInFolder(folder.Path(), KESTAL_ENGINE_EXE, {"TUNNEL", "/X16", "/Y8"}, outputFile);
        std::ifstream in(outputFile);
        const std::string output{std::istreambuf_iterator<char>(in), {}};
        // A wrong setting is reported but does not fail the run.
        EXPECT_EQ(status, 0) << value << ": " << output;
        EXPECT_NE(output.find(std::string("kestal-engine: KESTAL_THREADS")), std::string::npos)
            << value << ": " << output;
    }
}

} // namespace
} // namespace kestal
