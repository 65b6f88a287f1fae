/*
 * Fixes the size from which glibc's malloc maps a block on its own, through mallopt for the
 * running process and through the environment for programs it starts later.
 */
#include "base/large_blocks.h"

#include <malloc.h>

#include <cstdlib>

namespace tarn::base {

namespace {
constexpr std::string_view kThresholdName = "glibc.malloc.mmap_threshold";
}

// Earlier settings of the threshold and empty items are dropped, so it appears once, at the end:
// "a=1::b=2" with 4096 gives "a=1:b=2:glibc.malloc.mmap_threshold=4096".
std::string tunables_with_own_pages_from(std::string_view current, size_t bytes) {
    std::string kept;
    while (!current.empty()) {
        const size_t end = current.find(':');
        const std::string_view item = current.substr(0, end);
        current = end == std::string_view::npos ? std::string_view{} : current.substr(end + 1);
        const bool ours = item.substr(0, item.find('=')) == kThresholdName;
        if (item.empty() || ours) continue;
        kept.append(item).append(":");
    }
    return kept.append(kThresholdName).append("=").append(std::to_string(bytes));
}

void give_large_blocks_back() {
    // A fixed size also stops the allocator from moving it and the trim size along.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnPagesFromBytes));
    const char* current = std::getenv("GLIBC_TUNABLES");
    const std::string tunables =
        tunables_with_own_pages_from(current ? current : "", kOwnPagesFromBytes);
    // glibc reads this variable at program start, so it reaches only programs started afterwards.
    setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
}

}  // namespace tarn::base
