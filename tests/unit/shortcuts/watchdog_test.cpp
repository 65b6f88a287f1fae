/*
 * Runs the watchdog on a fake clock and checks its log, its sleeps and the events it records.
 * Start-up makes up to five attempts with 1500ms between them, and after that a check follows
 * every 15000ms whether or not start-up succeeded. The callback given to the watchdog decides if
 * it goes on, which is how a test ends the loop. The last test uses the real thread instead.
 */
#include "shortcuts/watchdog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "fakes/fake_clock.h"
#include "shortcuts/registration_fixture.h"
#include "shortcuts/watchdog_thread.h"

namespace tarn::shortcuts {
namespace {

using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const std::string kDefaultSummary =
    "Active global shortcuts: printscreen (fullscreen), ctrl+shift+f (fullscreen), "
    "ctrl+shift+m (monitor), ctrl+shift+a (region), ctrl+alt+a (region), "
    "alt+printscreen (window), ctrl+shift+w (window), ctrl+shift+s (scrolling)";

// The text has no key after the '+', so nothing parses in any mode and a pass over these hotkeys
// fails as a whole.
const app::CaptureHotkeys kUnusable = {{"ctrl+"}, {"ctrl+"}, {"ctrl+"}, {"ctrl+"}, {"ctrl+"}};
const std::string kUnusableError =
    "No global shortcuts are active. Errors: fullscreen: Invalid shortcut 'ctrl+': empty key name "
    "| monitor: Invalid shortcut 'ctrl+': empty key name | region: Invalid shortcut 'ctrl+': empty "
    "key name | window: Invalid shortcut 'ctrl+': empty key name | scrolling: Invalid shortcut "
    "'ctrl+': empty key name";

class WatchdogTest : public ::testing::Test, public testing::RegistrationFixture {
  protected:
    // Runs the start-up phase and then `checks` periodic checks. Events go into the same log.
    void run_watchdog(size_t checks, bool with_diagnostics = true) {
        // Left empty, it stands for running without diagnostics.
        RecordEvent record;
        if (with_diagnostics) {
            record = [this](diagnostics::EventKind kind) {
                log.push_back("event: " + std::string(diagnostics::event_kind_name(kind)));
            };
        }
        // The callback is asked again after a sleep and before the check, so n checks take n + 1
        // periods. With checks = 1, one period slept still allows the check, and after the second
        // the count of 2 ends the run.
        ShortcutWatchdog watchdog(context(), sleeper, record, [this, checks] {
            return size_t(std::count(sleeper.sleeps.begin(), sleeper.sleeps.end(), kCheckPeriod)) <=
                   checks;
        });
        watchdog.run();
    }

    base::FakeClock clock;
    // Sleeping advances the clock instead of waiting, so a test can measure the total time slept.
    base::FakeSleeper sleeper{&clock};
};

TEST_F(WatchdogTest, FirstAttemptComesAtOnceSucceedsAndAQuietCheckFollows) {
    run_watchdog(1);
    // A check that restores nothing prints nothing, so the log ends with the start-up summary.
    EXPECT_THAT(log, ElementsAre("out: Attempting to register global shortcuts (attempt 1)...",
                                 "out: \u2713 " + kDefaultSummary));
    EXPECT_THAT(sleeper.sleeps, ElementsAre(milliseconds(15000), milliseconds(15000)));
    EXPECT_EQ(loads, 2);  // the start-up pass and one check
}

TEST_F(WatchdogTest, RetriesAfterTheLongerWaitUntilAnAttemptSucceeds) {
    // The first two attempts use up these entries, and the third falls back to the default
    // `hotkeys`.
    queued = {kUnusable, kUnusable};
    run_watchdog(0);
    const std::string failure = "err: \u2717 Failed to register global shortcuts on attempt ";
    EXPECT_THAT(log, ElementsAre("out: Attempting to register global shortcuts (attempt 1)...",
                                 failure + "1: " + kUnusableError,
                                 "out: Waiting 1500ms before shortcut registration attempt 2...",
                                 "out: Attempting to register global shortcuts (attempt 2)...",
                                 failure + "2: " + kUnusableError,
                                 "out: Waiting 1500ms before shortcut registration attempt 3...",
                                 "out: Attempting to register global shortcuts (attempt 3)...",
                                 "out: \u2713 " + kDefaultSummary));
    // There is no wait before the first attempt, then one before each retry. The last sleep is the
    // period after which the run stops.
    EXPECT_THAT(sleeper.sleeps,
                ElementsAre(milliseconds(1500), milliseconds(1500), milliseconds(15000)));
}

TEST_F(WatchdogTest, FiveFailedAttemptsRecordOneEventAndEveryFailedCheckAnother) {
    hotkeys = kUnusable;
    run_watchdog(2);

    std::vector<std::string> expected;
    for (int attempt = 1; attempt <= 5; ++attempt) {
        // The first attempt comes without a wait, so its waiting line is left out.
        if (attempt > 1) {
            expected.push_back("out: Waiting 1500ms before shortcut registration attempt " +
                               std::to_string(attempt) + "...");
        }
        expected.push_back("out: Attempting to register global shortcuts (attempt " +
                           std::to_string(attempt) + ")...");
        expected.push_back("err: \u2717 Failed to register global shortcuts on attempt " +
                           std::to_string(attempt) + ": " + kUnusableError);
    }
    // One event stands for all five attempts, and it is recorded before the line is printed. The
    // checks below keep the same order.
    expected.push_back("event: shortcut_recovery_failed");
    expected.push_back("err: Global shortcuts were not available after startup retries.");
    for (int check = 0; check < 2; ++check) {
        expected.push_back("event: shortcut_recovery_failed");
        expected.push_back("err: [shortcuts/watchdog] recovery check failed: " + kUnusableError);
    }
    EXPECT_THAT(log, ElementsAreArray(expected));
    EXPECT_THAT(
        sleeper.sleeps,
        ElementsAre(milliseconds(1500), milliseconds(1500), milliseconds(1500), milliseconds(1500),
                    milliseconds(15000), milliseconds(15000), milliseconds(15000)));
    // Four waits of 1500ms make 6000ms, and two checks take three periods, 51000ms in all. A fresh
    // FakeClock supplies the starting time.
    EXPECT_EQ(clock.now() - base::FakeClock().now(), milliseconds(6000 + 3 * 15000));
}

TEST_F(WatchdogTest, WithoutDiagnosticsFailuresAreOnlyPrinted) {
    hotkeys = kUnusable;
    run_watchdog(1, /*with_diagnostics=*/false);
    // rfind with position 0 matches just at the start of the line, so this counts lines beginning
    // with "event:".
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.rfind("event:", 0) == 0; }),
              0);
    EXPECT_EQ(log.back(), "err: [shortcuts/watchdog] recovery check failed: " + kUnusableError);
}

TEST_F(WatchdogTest, ACheckBindsWhatAnotherApplicationReleased) {
    service.held_elsewhere["ctrl+shift+m"] = "taken";
    service.held_elsewhere["ctrl+shift+s"] = "taken";
    // Start-up pass, a check while still held, the release, a check that restores.
    ShortcutWatchdog watchdog(context(), sleeper, {}, [this] {
        // Start-up succeeds at once with six bindings, so all sleeps are check periods. The check
        // after the first sleep finds both keys still held. After the second the keys are released
        // and the check restores them, and the third sleep ends the run.
        if (sleeper.sleeps.size() == 2) service.held_elsewhere.clear();
        return sleeper.sleeps.size() <= 2;
    });
    watchdog.run();

    // The attempt, its summary and the restored line. The check made while the keys were held adds
    // nothing.
    ASSERT_EQ(log.size(), 3u) << ::testing::PrintToString(log);
    EXPECT_THAT(log[1], ::testing::EndsWith(
                            ". Failed: monitor (ctrl+shift+m): taken | scrolling (ctrl+shift+s): "
                            "taken"));
    EXPECT_EQ(log[2],
              "out: [shortcuts/watchdog] restored bindings: ctrl+shift+m (monitor), "
              "ctrl+shift+s (scrolling)");
}

// The real thread waits for real; its owner stops it in the middle of its first check's wait.
TEST_F(WatchdogTest, TheThreadStopsWhenItsOwnerGoes) {
    // These three are declared before the thread because its output callback uses them; it is
    // destroyed first, even when an assertion leaves the test early.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;
    RegistrationContext shared = context();
    // This runs on the watchdog's thread, so it writes to a list guarded by the mutex and not to
    // the fixture's `log`.
    shared.output.out = [&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
        changed.notify_all();
    };
    auto thread = WatchdogThread::start(shared, {});
    ASSERT_TRUE(thread) << thread.error();
    {
        std::unique_lock lock(mutex);
        // Waits until the thread has shown that it runs. The condition also covers a line that
        // arrived before the wait began.
        changed.wait(lock, [&] { return !lines.empty(); });
    }
    thread->reset();  // returns only once the thread has ended
    // Read without the mutex, which is fine once the thread has ended.
    EXPECT_EQ(lines.front(), "Attempting to register global shortcuts (attempt 1)...");
}

}  // namespace
}  // namespace tarn::shortcuts
