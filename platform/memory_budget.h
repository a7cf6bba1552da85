#pragma once
// The largest block of memory the memory rule may use: KESTAL_MEMORY (bytes) when it is set, else
// the memory available.

#include <optional>
#include <string_view>

namespace kestal {

long long LargestAllocatableBlock();
// The value of a KESTAL_MEMORY text: a whole number of bytes (digits only, at least one), or
// nothing when the text is not one.
std::optional<long long> ParseMemoryBudget(std::string_view text);
// The memory the system reports as available, bytes.
long long AvailableMemory();

} // namespace kestal
