#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarn::base {

// Blocks of this size or more get pages of their own from the system and give them back when
// freed: a capture's picture is several of them.
inline constexpr size_t kOwnPagesFromBytes = size_t{1} << 20;

// The allocator's tunables text `current` (as in GLIBC_TUNABLES) with the size from which blocks
// get pages of their own set to `bytes`; every other tunable is kept as it was.
std::string tunables_with_own_pages_from(std::string_view current, size_t bytes);

// From now on, in this process and in the processes it starts (the web engine's), a freed block
// of kOwnPagesFromBytes or more goes back to the system at once. Left to itself the allocator
// raises that size to the largest block freed so far, after which every picture's buffers are
// kept in its heaps, and each capture leaves another picture's worth of memory behind. Call it
// first in main, before any thread starts: it changes the environment.
void give_large_blocks_back();

}  // namespace tarn::base
