#pragma once
// The largest block of memory the memory rule may use: KESTAL_MEMORY (bytes) when it is set, else
// the memory available.

namespace kestal {

long long LargestAllocatableBlock();

} // namespace kestal
