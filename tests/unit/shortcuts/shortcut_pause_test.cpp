/*
 * Checks that a pause silences the bound keys without unregistering them, that resuming brings
 * them back, and that a pause lasts no longer than its lease unless renewed. Time is the fake main
 * thread's and moves with advance(). service.pauses records the switches the service was asked
 * for, true for a pause and false for a resume.
 */
#include "shortcuts/shortcut_pause.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/fake_main_thread.h"
#include "shortcuts/registration_fixture.h"

namespace tarn::shortcuts {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

class ShortcutPauseTest : public ::testing::Test, public testing::RegistrationFixture {
  protected:
    // The default hotkeys must be bound first, or press() would fail with or without a pause.
    void SetUp() override { ASSERT_TRUE(register_shortcuts_guarded(context())); }

    fakes::FakeMainThread main_thread;
    // The last value is the lease. The member stands after main_thread, which it is built with, so
    // it is destroyed before it.
    ShortcutPause pause{{service, main_thread,
                         [this](const std::string& line) { log.push_back("err: " + line); }, 10s}};
};

TEST_F(ShortcutPauseTest, WhilePausedTheKeysGoToTheFocusedWindowAndResumeBringsThemBack) {
    ASSERT_TRUE(pause.pause());
    EXPECT_TRUE(pause.paused());
    EXPECT_FALSE(service.press("ctrl+shift+a"));
    // A pass meanwhile sees every combination still registered and binds nothing twice.
    auto pass = register_shortcuts_guarded(context());
    ASSERT_TRUE(pass);
    EXPECT_TRUE(pass->restored.empty());

    ASSERT_TRUE(pause.resume());
    EXPECT_TRUE(service.press("ctrl+shift+a"));
    EXPECT_THAT(ran, ElementsAre("region"));
    // Resuming twice, or without a pause, asks nothing of the service.
    ASSERT_TRUE(pause.resume());
    EXPECT_THAT(service.pauses, ElementsAre(true, false));
}

TEST_F(ShortcutPauseTest, APauseThatIsNotRenewedEndsByItself) {
    ASSERT_TRUE(pause.pause());
    main_thread.advance(6s);
    ASSERT_TRUE(pause.pause());  // renewed: a new lease from here
    main_thread.advance(6s);
    EXPECT_TRUE(pause.paused());
    EXPECT_FALSE(service.press("ctrl+shift+a"));

    // The renewal at 6s moved the end from 10s to 16s. At 12s the pause still held, and this step
    // reaches 16s.
    main_thread.advance(4s);
    EXPECT_FALSE(pause.paused());
    EXPECT_TRUE(service.press("ctrl+shift+a"));
    // The renewal is not passed on to the service, and it adds no log line either.
    EXPECT_THAT(service.pauses, ElementsAre(true, false));
    EXPECT_THAT(log,
                ElementsAre("err: [shortcuts/pause] global shortcuts paused while a shortcut is "
                            "recorded",
                            "err: [shortcuts/pause] the page stopped renewing its pause; global "
                            "shortcuts are back",
                            "err: [shortcuts/pause] global shortcuts resumed"));
}

TEST_F(ShortcutPauseTest, AnEarlierLeaseNeverEndsALaterPause) {
    ASSERT_TRUE(pause.pause());
    ASSERT_TRUE(pause.resume());
    main_thread.advance(5s);
    ASSERT_TRUE(pause.pause());
    main_thread.advance(6s);  // the first lease's moment has passed
    // The time is now 11s. The first lease would have ended at 10s, and the second runs until 15s.
    EXPECT_TRUE(pause.paused());
    EXPECT_THAT(service.pauses, ElementsAre(true, false, true));
}

}  // namespace
}  // namespace tarn::shortcuts
