#include "app/main_window.h"

#include <gtest/gtest.h>

#include "fakes/fake_clock.h"
#include "fakes/fake_host.h"

namespace tarn::app {
namespace {

using State = fakes::FakeWindows::State;

TEST(MainWindow, PrepareForCaptureKeepsOnlyAWindowInUse) {
    struct Case {
        const char* name;
        std::optional<State> main;
        bool hidden;
        size_t sleeps;
    };
    const Case cases[] = {
        {"focused in front", State{true, false, true, false}, false, 0},
        {"visible, other app focused", State{true, false, false, false}, true, 1},
        // Nothing on the screen to wait for.
        {"minimized though focused", State{true, true, true, false}, true, 0},
        {"already in the tray", State{false, false, false, false}, true, 0},
        {"no main window", std::nullopt, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::FakeWindows windows;
        if (c.main) windows.windows["main"] = *c.main;
        base::FakeSleeper sleeper;
        prepare_main_window_for_capture(windows, sleeper);
        const bool hid = std::find(windows.calls.begin(), windows.calls.end(), "hide main") !=
                         windows.calls.end();
        EXPECT_EQ(hid, c.hidden);
        ASSERT_EQ(sleeper.sleeps.size(), c.sleeps);
        if (c.sleeps) {
            EXPECT_EQ(sleeper.sleeps[0], std::chrono::milliseconds(160));
        }
    }
}

TEST(MainWindow, AHiddenWindowIsWaitedForUntilTheServerHasItOffTheScreen) {
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        int polls_on_screen;  // how often the server still reports it shown
        bool gone;
        size_t polls;
    };
    const Case cases[] = {
        {"gone at once", 0, true, 0},
        {"gone after three polls", 3, true, 3},
        // A window that never leaves: the wait ends at its bound, and the capture goes on.
        {"never gone", 1000000, false, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        base::FakeSleeper sleeper;
        const bool gone =
            wait_main_window_off_screen([&] { return asked++ < c.polls_on_screen; }, sleeper);
        EXPECT_EQ(gone, c.gone);
        EXPECT_EQ(sleeper.sleeps, std::vector<milliseconds>(c.polls, milliseconds(10)));
    }

    // Before a selection: first the unmap, then the time for what it covered to repaint.
    fakes::FakeWindows windows;
    windows.windows["main"] = State{true, false, false, false};
    base::FakeSleeper sleeper;
    int asked = 0;
    prepare_main_window_for_capture(windows, sleeper, [&] { return asked++ < 2; });
    EXPECT_EQ(sleeper.sleeps,
              (std::vector<milliseconds>{milliseconds(10), milliseconds(10), milliseconds(160)}));
}

TEST(MainWindow, CloseGoesToTheTrayWithTheSettingOnAndOtherwiseAsksTheQuitRoad) {
    fakes::FakeWindows windows;
    windows.windows["main"] = State{};
    windows.windows["overlay"] = State{};
    const auto tray = [] { return true; };
    int quits = 0;
    const auto request_quit = [&] { ++quits; };
    EXPECT_TRUE(on_close_requested(
        windows, "main", [] { return true; }, tray, request_quit));
    EXPECT_FALSE(windows.windows["main"].visible);
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(on_close_requested(
        windows, "overlay", [] { return true; }, tray, request_quit));
    EXPECT_FALSE(on_close_requested(
        windows, "overlay", [] { return false; }, tray, request_quit));
    EXPECT_TRUE(windows.windows["overlay"].visible);
    EXPECT_EQ(quits, 0);
    // With the setting off the window is not destroyed at once: the quit road ends the program
    // once the page has saved what it holds.
    windows.windows["main"].visible = true;
    EXPECT_TRUE(on_close_requested(
        windows, "main", [] { return false; }, tray, request_quit));
    EXPECT_FALSE(windows.windows["main"].visible);
    EXPECT_EQ(quits, 1);
}

// Hidden with no tray to bring it back from, the window would be lost while the program runs on.
TEST(MainWindow, WhereNoTrayShowsTheIconCloseMinimizesInstead) {
    fakes::FakeWindows windows;
    windows.windows["main"] = State{};
    bool tray_shown = false;
    const auto tray = [&] { return tray_shown; };
    EXPECT_TRUE(on_close_requested(
        windows, "main", [] { return true; }, tray, [] {}));
    EXPECT_TRUE(windows.windows["main"].visible);
    EXPECT_TRUE(windows.windows["main"].minimized);
    EXPECT_EQ(windows.calls, std::vector<std::string>{"minimize main"});

    // The tray is asked at each close: a panel started since then takes the window.
    windows.windows["main"] = State{};
    windows.calls.clear();
    tray_shown = true;
    EXPECT_TRUE(on_close_requested(
        windows, "main", [] { return true; }, tray, [] {}));
    EXPECT_FALSE(windows.windows["main"].visible);
    EXPECT_FALSE(windows.windows["main"].minimized);
}

TEST(MainWindow, ShowRestoresAHiddenMinimizedWindowInOneCall) {
    fakes::FakeWindows windows;
    windows.windows["main"] = State{false, true, false, false};
    show_main_window(windows);
    EXPECT_TRUE(windows.windows["main"].visible);
    EXPECT_FALSE(windows.windows["main"].minimized);
    EXPECT_TRUE(windows.windows["main"].focused);
}

}  // namespace
}  // namespace tarn::app
