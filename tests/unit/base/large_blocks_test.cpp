/*
 * Checks that large freed buffers leave the process and that child processes inherit the setting
 * behind it. One test covers the text put into GLIBC_TUNABLES, the other compares resident memory
 * before and after a burst of big allocations on a worker thread. That second test changes the
 * allocator and the environment for the whole process.
 */
#include "base/large_blocks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tarn::base {
namespace {

TEST(LargeBlocksTunables, SetsTheSizeAndKeepsEveryOtherTunable) {
    struct Case {
        const char* current;
        const char* expected;
    };
    // An old threshold is dropped and the new one goes last. The name has to match in full, so
    // mmap_threshold_x stays, while the empty entries left by "::" disappear.
    const Case cases[] = {
        {"", "glibc.malloc.mmap_threshold=1024"},
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.mmap_threshold=1024"},
        {"glibc.malloc.mmap_threshold=65536:glibc.malloc.tcache_count=0",
         "glibc.malloc.tcache_count=0:glibc.malloc.mmap_threshold=1024"},
        {"glibc.malloc.mmap_threshold_x=5::",
         "glibc.malloc.mmap_threshold_x=5:glibc.malloc.mmap_threshold=1024"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tunables_with_own_pages_from(c.current, 1024), c.expected) << c.current;
    }
}

size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    size_t total = 0, resident = 0;
    // The first two fields of statm are total and resident size, both in pages, hence the
    // multiplication below.
    statm >> total >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Pictures' buffers of a few sizes made and freed over and over on a worker thread, as captures
// are, with small blocks that stay made in between: what stays behind once the pictures are freed.
size_t left_behind_by_pictures() {
    constexpr size_t kPixels = size_t{1920} * 1080;
    size_t before = 0, after = 0;
    std::thread worker([&] {
        // The thread's own heap exists before the first measure.
        std::free(std::malloc(64));
        before = resident_bytes();
        std::vector<std::unique_ptr<char[]>> kept;
        for (int round = 0; round < 3; ++round) {
            // About 8.3, 6.2 and 4.1 MB, repeated three times.
            for (size_t bytes : {kPixels * 4, kPixels * 3, kPixels * 2}) {
                auto* picture = static_cast<unsigned char*>(std::malloc(bytes));
                ASSERT_NE(picture, nullptr);
                // Writing to every page makes it resident; memory that is only reserved would not
                // show up in the measure.
                std::memset(picture, round + 1, bytes);
                // These small blocks live until the lambda ends, after the second measure. On a
                // shared heap they could sit above a freed picture and stop the heap from
                // shrinking.
                kept.push_back(std::make_unique<char[]>(1000));
                std::free(picture);
            }
        }
        after = resident_bytes();
    });
    worker.join();
    // The sizes are unsigned, so a process that shrank must give 0 and not a wrapped, huge number.
    return after > before ? after - before : 0;
}

TEST(LargeBlocks, FreedPicturesGoBackToTheSystemAndChildProcessesAreTold) {
    // Has to run before the pictures are allocated, since it decides how they are.
    give_large_blocks_back();
    EXPECT_LT(left_behind_by_pictures(), kOwnPagesFromBytes);
    // glibc reads this variable when a program starts, so here it matters to child processes and
    // not to this one.
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    ASSERT_NE(tunables, nullptr);
    EXPECT_NE(std::string(tunables).find("glibc.malloc.mmap_threshold=" +
                                         std::to_string(kOwnPagesFromBytes)),
              std::string::npos);
}

}  // namespace
}  // namespace tarn::base
