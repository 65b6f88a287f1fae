#include "app/setup_app.h"

#include <gtest/gtest.h>

#include "fakes/fake_host.h"

namespace tarn::app {
namespace {

// A default Status counts as success, so a test sets only the result it wants to fail.
struct Recorder {
    std::vector<std::string> order;
    Status tray_result;
    Status login_result;
    bool minimize = true;
    int settings_reads = 0;

    // The callbacks are passed by position, so their order has to follow the fields of SetupSteps.
    // They capture this, so the Recorder must outlive the steps made from it. Settings reads are
    // counted apart and stay out of the order list; the last callback reports a shown tray until a
    // test replaces it.
    SetupSteps steps() {
        return SetupSteps{
            [this] { order.push_back("diagnostics"); },
            [this] { order.push_back("panic hook"); },
            [this] {
                order.push_back("tray");
                return tray_result;
            },
            [this] {
                order.push_back("login entry");
                return login_result;
            },
            [this] {
                ++settings_reads;
                return minimize;
            },
            [this] {
                order.push_back("watchdog");
                return Status{};
            },
            [] { return true; },
        };
    }
};

TEST(SetupApp, RunsEachStepInOrderAndShowsTheWindow) {
    Recorder recorder;
    fakes::FakeWindows windows;
    windows.windows["main"] = {false, true, false, false};
    ASSERT_TRUE(setup_app(recorder.steps(), windows, {"tarn"}).ok());
    EXPECT_EQ(recorder.order, (std::vector<std::string>{"diagnostics", "panic hook", "tray",
                                                        "login entry", "watchdog"}));
    EXPECT_EQ(recorder.settings_reads, 0) << "only a login start reads minimize-to-tray";
    EXPECT_TRUE(windows.windows["main"].visible);
    EXPECT_TRUE(windows.windows["main"].focused);
}

// The --startup argument alone does not hide the window: with minimize-to-tray off it is visible
// as after a normal start.
TEST(SetupApp, LoginStartStaysInTheTrayOnlyWithMinimizeToTray) {
    for (bool minimize : {true, false}) {
        Recorder recorder;
        recorder.minimize = minimize;
        fakes::FakeWindows windows;
        windows.windows["main"] = {true, false, false, false};
        ASSERT_TRUE(setup_app(recorder.steps(), windows, {"tarn", "--startup"}).ok());
        EXPECT_EQ(windows.windows["main"].visible, !minimize);
    }
}

// Where no tray shows the icon, a window left in the tray could never be found again: it starts
// minimized, mapped, as a close there minimizes it.
TEST(SetupApp, LoginStartWithNoTrayShownStartsMinimized) {
    for (bool tray : {true, false}) {
        Recorder recorder;
        fakes::FakeWindows windows;
        // All flags start false, so visible and minimized can only become true through setup_app.
        // Focus must stay false in both rounds, since a login start should not take the keyboard.
        windows.windows["main"] = {false, false, false, false};
        SetupSteps steps = recorder.steps();
        steps.tray_shown = [tray] { return tray; };
        ASSERT_TRUE(setup_app(steps, windows, {"tarn", "--startup"}).ok());
        EXPECT_EQ(windows.windows["main"].visible, !tray) << "tray " << tray;
        EXPECT_EQ(windows.windows["main"].minimized, !tray) << "tray " << tray;
        EXPECT_FALSE(windows.windows["main"].focused);
    }
}

// A tray error is returned unchanged and "tray" is the last step noted, so neither the login entry
// nor the watchdog ran. A login entry error is only printed, and the sequence goes on to the
// watchdog and succeeds.
TEST(SetupApp, TrayFailureStopsTheStepAndLoginFailureDoesNot) {
    Recorder failing_tray;
    failing_tray.tray_result = fail("no tray");
    fakes::FakeWindows windows;
    auto result = setup_app(failing_tray.steps(), windows, {"tarn"});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "no tray");
    EXPECT_EQ(failing_tray.order.back(), "tray");

    Recorder failing_login;
    failing_login.login_result = fail("read-only config");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(setup_app(failing_login.steps(), windows, {"tarn"}).ok());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Failed to apply launch-at-login preference: read-only config\n");
    EXPECT_EQ(failing_login.order.back(), "watchdog");
}

}  // namespace
}  // namespace tarn::app
