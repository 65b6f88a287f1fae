/*
 * Checks how the end of a supervised program becomes a decision to start it again, a delay and an
 * exit code. The tests build each ProgramEnd by hand and pass restart_after a time of their own,
 * so no process is run and no delay is waited out. A RestartPolicy remembers its earlier restarts,
 * so the order of calls on one object matters and the table test makes a new policy for each case.
 */
#include "platform/linux/restart_policy.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <vector>

#include "platform/linux/program_supervisor.h"

namespace tarn::platform::linux_desktop {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

ProgramEnd killed(int signal_number, Clock::duration ran_for = seconds(1)) {
    return ProgramEnd{.by_signal = true, .number = signal_number, .ran_for = ran_for};
}

// Only a run that something killed comes back: an exit of its own, or an end the user asked for,
// is meant.
TEST(RestartPolicy, RestartsOnlyARunThatWasKilled) {
    struct Case {
        const char* name;
        ProgramEnd end;
        bool restarted;
        int exit_code;
    };
    const Case cases[] = {
        {"quit", ProgramEnd{.number = 0}, false, 0},
        {"start-up failure", ProgramEnd{.number = 101}, false, 101},
        {"failed restart after an update", ProgramEnd{.number = 1}, false, 1},
        {"web engine abort", killed(SIGTRAP), true, 133},
        {"crash", killed(SIGSEGV), true, 139},
        {"killed outright", killed(SIGKILL), true, 137},
        {"asked to end", ProgramEnd{.by_signal = true, .number = SIGTERM, .asked_to_end = true},
         false, 143},
        {"asked to end, then crashed",
         ProgramEnd{.by_signal = true, .number = SIGSEGV, .asked_to_end = true}, false, 139},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartPolicy policy;
        EXPECT_EQ(policy.restart_after(c.end, Clock::now()).has_value(), c.restarted);
        // An end by signal is reported as 128 plus the signal number, as shells do: SIGTRAP is 5,
        // so 133, and SIGSEGV is 11, so 139.
        EXPECT_EQ(exit_code_of(c.end), c.exit_code);
    }
}

TEST(RestartPolicy, BacksOffForQuickEndsAndStartsAfreshAfterASteadyRun) {
    RestartPolicy policy;
    auto now = Clock::now();
    std::vector<long> delays;
    for (int i = 0; i < 6; ++i) {
        // The default limits must allow all seven restarts of this test, as an empty result would
        // be dereferenced here.
        delays.push_back(policy.restart_after(killed(SIGTRAP), now)->count());
        now += seconds(2);
    }
    EXPECT_EQ(delays, (std::vector<long>{250, 500, 1000, 2000, 4000, 4000}));
    // A run of 60 s clears the doubling: without it this delay would be 4000 ms again.
    EXPECT_EQ(policy.restart_after(killed(SIGTRAP, seconds(60)), now), milliseconds(250));
}

TEST(RestartPolicy, StopsAtTheLimitWithinTheWindowAndTakesUpAgainAfterIt) {
    RestartPolicy policy(RestartLimits{.most_restarts = 3, .window = seconds(100)});
    const auto start = Clock::now();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(policy.restart_after(killed(SIGTRAP), start + seconds(i)));
    }
    // The restarts at 0, 1 and 2 s are all less than 100 s old, so the limit of three is used up.
    EXPECT_FALSE(policy.restart_after(killed(SIGTRAP), start + seconds(50)));
    // The first restart has left the window.
    EXPECT_TRUE(policy.restart_after(killed(SIGTRAP), start + seconds(100)));
}

TEST(RestartArgs, DropsTheCaptureRequestTheFirstRunTook) {
    EXPECT_EQ(restart_args({"/usr/bin/tarn-screenshot", "--capture=region", "--startup"}),
              (std::vector<std::string>{"/usr/bin/tarn-screenshot", "--startup"}));
    EXPECT_EQ(restart_args({"/usr/bin/tarn-screenshot"}),
              (std::vector<std::string>{"/usr/bin/tarn-screenshot"}));
}

}  // namespace
}  // namespace tarn::platform::linux_desktop
