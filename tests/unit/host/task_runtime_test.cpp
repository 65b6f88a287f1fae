/*
 * Checks that finish() on a two-thread pool returns only once the 50 queued increments have run,
 * and that a task spawned afterwards is dropped.
 */
#include "host/task_runtime.h"

#include <gtest/gtest.h>

#include <atomic>

namespace tarn::host {
namespace {

TEST(ThreadPoolRuntime, FinishRunsWhatIsQueuedAndNothingAfter) {
    ThreadPoolRuntime runtime(2);
    std::atomic<int> ran{0};
    for (int i = 0; i < 50; ++i) runtime.spawn([&] { ++ran; });
    runtime.finish();
    EXPECT_EQ(ran, 50);

    runtime.spawn([&] { ++ran; });
    runtime.finish();
    EXPECT_EQ(ran, 50);
}

}  // namespace
}  // namespace tarn::host
