/*
 * Checks how the KESTAL_MEMORY environment variable sets the largest block the program may take,
 * from the parsing of its text to the effect of a set, missing or unreadable value. The variable
 * belongs to the whole process, so a test changes it through a guard object.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/memory_budget.h"

namespace kestal {
namespace {

struct BudgetCase {
    const char* text;
    std::optional<long long> expected;
    const char* what;
};

// 9223372036854775807 is 2^63 - 1, the most a long long holds; one more gives no value instead of
// a clamped one. "0" is a real budget, unlike the empty text.
const BudgetCase budgetCases[] = {
    {"1000000", 1000000, "bytes"},
    {"0", 0, "no memory at all"},
    {"9223372036854775807", 9223372036854775807LL, "the largest value"},
    {"", std::nullopt, "empty"},
    {"12k", std::nullopt, "a unit is not a number of bytes"},
    {"-5", std::nullopt, "negative"},
    {" 5", std::nullopt, "a blank"},
    {"9223372036854775808", std::nullopt, "too large"},
};

TEST(ParseMemoryBudget, ReadsAWholeNumberOfBytes) {
    for (const BudgetCase& c : budgetCases)
        EXPECT_EQ(ParseMemoryBudget(c.text), c.expected) << c.what << ": \"" << c.text << "\"";
}

// Sets KESTAL_MEMORY for one test and puts back what was there.
class MemoryVariable {
public:
    explicit MemoryVariable(const char* value) {
        // The text is copied because setenv may invalidate the pointer that getenv gave.
        if (const char* old = std::getenv("KESTAL_MEMORY")) saved_ = old;
        if (value != nullptr) ::setenv("KESTAL_MEMORY", value, 1);
        else ::unsetenv("KESTAL_MEMORY");
    }
    ~MemoryVariable() {
        if (saved_) ::setenv("KESTAL_MEMORY", saved_->c_str(), 1);
        else ::unsetenv("KESTAL_MEMORY");
    }
    // A copy would restore the variable a second time.
    MemoryVariable(const MemoryVariable&) = delete;
    MemoryVariable& operator=(const MemoryVariable&) = delete;

private:
    std::optional<std::string> saved_;
};

TEST(LargestAllocatableBlock, IsTheBudgetWhenOneIsSet) {
    MemoryVariable budget("1000000");
    EXPECT_EQ(LargestAllocatableBlock(), 1000000);
}

TEST(LargestAllocatableBlock, IsTheAvailableMemoryWithoutABudget) {
    MemoryVariable none(nullptr);
    const long long available = LargestAllocatableBlock();
    EXPECT_GT(available, 1000000) << "a machine that builds this program has more than a megabyte free";
    // Destroyed before "none", so the variable is first unset again and then gets its original
    // value.
    MemoryVariable unreadable("lots");
    EXPECT_GT(LargestAllocatableBlock(), 1000000) << "a budget that is not a number is not used";
}

} // namespace
} // namespace kestal
