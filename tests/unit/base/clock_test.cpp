/*
 * Checks that FakeSleeper records requested sleeps and, when linked to a FakeClock, advances its
 * steady and wall time by the same amounts.
 */
#include "base/clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/fake_clock.h"

namespace tarn::base {
namespace {

using namespace std::chrono_literals;

// Other tests lean on these fakes to reason about retries and timeouts.
TEST(FakeSleeper, RecordsEachSleepAndMovesLinkedClock) {
    FakeClock clock;
    const auto start = clock.now();
    const auto wall_start = clock.wall_now();
    FakeSleeper sleeper(&clock);
    // Calling through the base reference proves that the fake is reached by code that only knows
    // Sleeper.
    Sleeper& as_interface = sleeper;

    as_interface.sleep_for(100ms);
    as_interface.sleep_for(250ms);

    EXPECT_THAT(sleeper.sleeps, testing::ElementsAre(100ms, 250ms));
    EXPECT_EQ(clock.now() - start, 350ms);
    EXPECT_EQ(clock.wall_now() - wall_start, 350ms);
}

TEST(FakeSleeper, LeavesTimeAloneWithoutClock) {
    FakeClock clock;
    const auto start = clock.now();
    // Built without a clock, the sleeper still records the request but has nothing to advance.
    FakeSleeper sleeper;
    sleeper.sleep_for(5s);
    EXPECT_THAT(sleeper.sleeps, testing::ElementsAre(5s));
    EXPECT_EQ(clock.now(), start);
}

}  // namespace
}  // namespace tarn::base
