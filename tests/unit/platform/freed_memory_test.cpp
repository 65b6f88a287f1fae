/*
 * Tests that a burst of soon() calls leads to one release after the delay, and that a later call
 * brings another.
 */
#include "platform/linux/freed_memory.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarn::platform::linux_desktop {
namespace {

// Polls for up to ten seconds; the final read decides, so a release landing at the deadline still
// counts.
bool releases_reach(const FreedMemoryRelease& release, int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (release.releases() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    return release.releases() >= count;
}

TEST(FreedMemoryRelease, ABurstOfCapturesGivesMemoryBackOnceAfterTheLast) {
    FreedMemoryRelease release(std::chrono::milliseconds(40));
    EXPECT_EQ(release.releases(), 0);
    // Taken before the burst, so the elapsed time checked below includes the calls themselves.
    const auto last = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) release.soon();
    ASSERT_TRUE(releases_reach(release, 1));
    EXPECT_GE(std::chrono::steady_clock::now() - last, std::chrono::milliseconds(40));
    EXPECT_EQ(release.releases(), 1);

    release.soon();
    EXPECT_TRUE(releases_reach(release, 2));
}

}  // namespace
}  // namespace tarn::platform::linux_desktop
