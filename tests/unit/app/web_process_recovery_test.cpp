/*
 * Tests the policy for restarting a web process that keeps dying. on_loss takes the time of a loss
 * and answers whether to renew, after what pause, whether to tell the user, and the number of
 * losses in a row; renewed reports when the new process began. Time is passed in, so no test
 * sleeps.
 */
#include "app/web_process_recovery.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarn::app {
namespace {

using namespace std::chrono_literals;
using Step = WebProcessRecovery::Step;

const WebProcessRecovery::Clock::time_point kStart{};

// The pause doubles from 250ms to 2000ms over four losses. The fifth gives up and tells the user
// once; the steps after it are all zero and false, so the message is not repeated.
TEST(WebProcessRecovery, PausesLongerEachLossInARowThenStopsAndTellsOnce) {
    WebProcessRecovery recovery;
    auto now = kStart;
    std::vector<Step> steps;
    for (int loss = 0; loss < 7; ++loss) {
        steps.push_back(recovery.on_loss(now));
        now += steps.back().pause;
        // Reported after the pause was added, since a process's life counts from its renewal and
        // not from the loss before it.
        if (steps.back().renew) recovery.renewed(now);
        now += 50ms;  // dies right after it came back
    }
    EXPECT_EQ(steps, (std::vector<Step>{{true, 250ms, false, 1},
                                        {true, 500ms, false, 2},
                                        {true, 1000ms, false, 3},
                                        {true, 2000ms, false, 4},
                                        {false, 0ms, true, 5},
                                        {false, 0ms, false, 0},
                                        {false, 0ms, false, 0}}));
}

TEST(WebProcessRecovery, AProcessThatLivedAWhileStartsTheCountAgain) {
    WebProcessRecovery recovery;
    auto now = kStart;
    for (int loss = 1; loss <= 4; ++loss) {
        const Step step = recovery.on_loss(now);
        ASSERT_TRUE(step.renew) << loss;
        now += step.pause;
        recovery.renewed(now);
        // The fourth process lives long enough; the others die at once.
        now += loss == 4 ? WebProcessRecovery::kSettled : 10ms;
    }
    // Living exactly kSettled is enough to restart the count at 1 and 250ms. One millisecond less,
    // below, still counts as in a row and gives loss 2 with 500ms.
    EXPECT_EQ(recovery.on_loss(now), (Step{true, 250ms, false, 1}));
    // Just short of settled is still in a row.
    recovery.renewed(now);
    now += WebProcessRecovery::kSettled - 1ms;
    EXPECT_EQ(recovery.on_loss(now), (Step{true, 500ms, false, 2}));
}

TEST(WebProcessRecovery, TheMessageSaysWhatStillWorksAndHowToGetTheWindowBack) {
    EXPECT_EQ(pages_given_up_text(5),
              "The Tarn Screenshot window stopped working 5 times in a row, so it stays closed "
              "for now. The hotkeys and the tray menu still work, and captures still go to the "
              "clipboard. Quit Tarn Screenshot and start it again to get the window back.");
}

}  // namespace
}  // namespace tarn::app
