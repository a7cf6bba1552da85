#pragma once
// Hints to the processor's caches.

#include <cstddef>

namespace kestal {

// Asks for the cache lines that lie wholly within bytes from first on to be made ready for
// writing. A line that another core has read is first taken from it, which takes a while: asked
// for at once, before the writes, the lines come in side by side instead of one after the other as
// the writes reach them. Only a hint: the program runs the same, if more slowly, where the
// processor ignores it.
void PrefetchForWriting(const void* first, std::size_t bytes);

} // namespace kestal
