/*
 * Drives the shortcut handlers for the five capture modes against fake windows, events, tasks and
 * a hand-moved clock, then checks what they captured, emitted and logged. A press runs its handler
 * at once: window and scrolling emit an event there and then, while full screen, monitor and
 * region queue a task whose result shows up after runtime.run_all(). Time stands still unless a
 * test advances the clock, so presses in a row count as simultaneous. Log lines from the handlers
 * and from the capture gate land in the same err list, in the order they were written.
 */
#include "shortcuts/hotkey_handlers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/format.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_host.h"
#include "fakes/fake_task_runtime.h"

namespace tarn::shortcuts {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// Serves both as the fake capture's reply and, once parsed, as the payload expected in the emitted
// event.
const char* const kPayload = R"({"data":[137,80],"height":1,"width":2})";

class HotkeyHandlersTest : public ::testing::Test {
  protected:
    HotkeyHandlersTest() { windows.windows["main"] = {.visible = false}; }

    // Built on first use and then kept, so the repeat guard carries over from one press to the
    // next within a test. The capture callback reads capture_error when it runs, so a test may set
    // it at any time before run_all().
    HotkeyHandlers& handlers() {
        if (!handlers_) {
            handlers_.emplace(HotkeyDeps{runtime, events, windows,
                                         [this](const app::CaptureScreenArgs& args) -> app::Reply {
                                             // Recorded before the error check, so a capture that
                                             // fails is counted too.
                                             captures.push_back(args);
                                             if (!capture_error.empty()) {
                                                 return fail(capture_error);
                                             }
                                             return std::string(kPayload);
                                         },
                                         start_region_selection,
                                         [this](const std::string& line) { err.push_back(line); },
                                         clock, nullptr, &gate});
        }
        return *handlers_;
    }

    // Mode is an index into mode_handlers(). The key combination is the same for every mode, so
    // the index alone decides which handler acts.
    void press(size_t mode, host::KeyState state = host::KeyState::pressed) {
        handlers().mode_handlers()[mode](host::Shortcut{host::kControl, "a"}, state);
    }

    fakes::FakeTaskRuntime runtime;
    fakes::FakeEvents events;
    fakes::FakeWindows windows;
    std::vector<app::CaptureScreenArgs> captures;
    std::string capture_error;
    std::function<app::Reply()> start_region_selection;
    std::vector<std::string> err;
    std::shared_ptr<base::FakeClock> clock = std::make_shared<base::FakeClock>();
    app::OpenSession open = app::OpenSession::none;
    // Reads open on each query, so assigning open in the middle of a test opens or ends a session
    // for the handlers already built.
    app::CaptureGate gate{[this] { return open; },
                          [this](const std::string& line) { err.push_back(line); }};

  private:
    // Declared last so that it is destroyed first, before the fakes and the gate it was given.
    std::optional<HotkeyHandlers> handlers_;
};

// These must follow the order of mode_handlers(), and the names table in the repeat test must
// follow them.
constexpr size_t kFullscreen = 0, kMonitor = 1, kRegion = 2, kWindow = 3, kScrolling = 4;

TEST_F(HotkeyHandlersTest, OnlyThePressActs) {
    for (size_t mode = 0; mode < 5; ++mode) press(mode, host::KeyState::released);
    EXPECT_THAT(runtime.tasks, IsEmpty());
    EXPECT_THAT(events.emitted, IsEmpty());

    // Capture modes start a task and leave the main loop at once; the others tell the page.
    for (size_t mode = 0; mode < 5; ++mode) press(mode);
    // Full screen, monitor and region are queued. None has run yet, which is why captures is still
    // empty.
    EXPECT_EQ(runtime.tasks.size(), 3u);
    EXPECT_THAT(captures, IsEmpty());
    EXPECT_THAT(events.emitted, ElementsAre(Pair("shortcut-triggered", "window"),
                                            Pair("shortcut-triggered", "scrolling")));
}

// While a selection holds the screen every key is turned away, and said so, but the region key
// during the overlays' own session, which the selection answers itself.
TEST_F(HotkeyHandlersTest, KeysDuringAnOpenSessionAreTurnedAway) {
    for (app::OpenSession session : {app::OpenSession::overlays, app::OpenSession::scrolling_run,
                                     app::OpenSession::native_selector}) {
        open = session;
        // Drops the queued region task without running it, so each session starts its count from
        // zero.
        runtime.tasks.clear();
        events.emitted.clear();
        err.clear();
        for (size_t mode = 0; mode < 5; ++mode) press(mode);
        const bool region_goes = session == app::OpenSession::overlays;
        EXPECT_EQ(runtime.tasks.size(), region_goes ? 1u : 0u) << app::open_session_name(session);
        EXPECT_THAT(events.emitted, IsEmpty());
        EXPECT_EQ(err.size(), region_goes ? 4u : 5u);
        // Full screen is mode 0 and pressed first, so its refusal is the first line.
        EXPECT_EQ(err.front(), fmt::format("[capture] turned away a fullscreen capture from the "
                                           "hotkey: the {} is open",
                                           app::open_session_name(session)));
    }
    // Once it has ended, the keys act again, and the turned-away presses held no repeat guard.
    open = app::OpenSession::none;
    runtime.tasks.clear();
    press(kFullscreen);
    // The clock has not moved since the refused presses. Had any of them started the repeat
    // interval, this one would be dropped and no task queued.
    EXPECT_EQ(runtime.tasks.size(), 1u);
}

TEST_F(HotkeyHandlersTest, FullScreenAndMonitorPublishTheirCaptureEachPress) {
    press(kFullscreen);
    // Exactly one interval is enough for the second press to count. The monitor press after it
    // needs no wait, as each mode has its own interval.
    clock->advance(kShortcutRepeatInterval);
    press(kFullscreen);
    press(kMonitor);
    runtime.run_all();

    ASSERT_EQ(captures.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(captures[i].mode, i < 2 ? "fullscreen" : "monitor");
        EXPECT_TRUE(captures[i].copy_to_cb);
        EXPECT_FALSE(captures[i].restore_window);
    }
    const auto payload = base::Json::parse(kPayload);
    EXPECT_THAT(events.emitted, ElementsAre(Pair("native-screenshot-captured", payload),
                                            Pair("native-screenshot-captured", payload),
                                            Pair("native-screenshot-captured", payload)));
    EXPECT_THAT(windows.calls, IsEmpty());  // the page shows the window when it takes the capture
    EXPECT_THAT(err, IsEmpty());
}

TEST_F(HotkeyHandlersTest, RepeatedPressesOfOneModeAreCoalesced) {
    struct Case {
        const char* name;
        std::vector<int> press_ms;
        size_t captures;
    };
    // That makes 24 presses. Those at 0, 600, 1200 and 1800 ms are accepted and the next would be
    // due at 2400, so 4 act and 20 are dropped.
    std::vector<int> held_key;  // a press every 100 ms for 2.3 s
    for (int ms = 0; ms <= 2300; ms += 100) held_key.push_back(ms);
    const Case cases[] = {
        {"one press", {0}, 1},
        {"just inside the interval", {0, 599}, 1},
        {"just past the interval", {0, 600}, 2},
        // Measured from the last accepted press, not from the dropped one in between.
        {"a dropped press does not extend the interval", {0, 300, 600}, 2},
        {"a held key", held_key, 4},
    };
    // Indexed by mode, so region keeps its place here although the loop below leaves it out.
    const char* const names[] = {"fullscreen", "monitor", "region", "window", "scrolling"};
    for (size_t mode : {kFullscreen, kMonitor, kWindow, kScrolling}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", mode " << mode);
            captures.clear();
            events.emitted.clear();
            err.clear();
            // Each case starts well past any earlier press.
            clock->advance(std::chrono::hours(1));
            int at = 0;
            for (int ms : c.press_ms) {
                // Case times are absolute, the clock moves by differences: {0, 300, 600} advances
                // it by 0, 300 and 300 ms.
                clock->advance(std::chrono::milliseconds(ms - at));
                at = ms;
                press(mode);
            }
            runtime.run_all();
            // Full screen and monitor capture here; window and scrolling ask the page.
            EXPECT_EQ(
                mode == kFullscreen || mode == kMonitor ? captures.size() : events.emitted.size(),
                c.captures);
            const std::string dropped =
                fmt::format("Ignored a repeated {} shortcut within 600 ms", names[mode]);
            // Every press either acts or leaves one line, so the held key must log 24 - 4 = 20
            // identical lines.
            EXPECT_EQ(err, std::vector<std::string>(c.press_ms.size() - c.captures, dropped));
        }
    }
}

TEST_F(HotkeyHandlersTest, FullScreenAndMonitorRepeatsAreJudgedApart) {
    press(kFullscreen);
    press(kMonitor);
    runtime.run_all();
    ASSERT_EQ(captures.size(), 2u);
    EXPECT_EQ(captures[1].mode, "monitor");
    EXPECT_THAT(err, IsEmpty());
}

TEST_F(HotkeyHandlersTest, AFailedCaptureIsReportedAndOnlyMonitorAsksThePage) {
    capture_error = "No monitors found";
    press(kFullscreen);
    press(kMonitor);
    runtime.run_all();

    EXPECT_THAT(err, ElementsAre("Fullscreen capture failed: No monitors found",
                                 "Monitor capture failed: No monitors found"));
    // After a failed monitor capture the page is asked to take over through the mode event. A
    // failed full screen capture ends with its log line.
    EXPECT_THAT(events.emitted, ElementsAre(Pair("shortcut-triggered", "monitor")));
    EXPECT_THAT(windows.calls, IsEmpty());
}

TEST_F(HotkeyHandlersTest, AnUndeliveredCaptureBringsTheMainWindowBack) {
    events.fail_with = "no web view";
    press(kMonitor);
    runtime.run_all();
    EXPECT_THAT(err, ElementsAre("Failed to emit native-screenshot-captured: no web view"));
    // The capture succeeded but the page never received it, so the handler brings the window
    // forward itself, in this order.
    EXPECT_THAT(windows.calls, ElementsAre("show main", "unminimize main", "set_focus main"));
}

TEST_F(HotkeyHandlersTest, EveryUndeliveredModeEventIsReported) {
    events.fail_with = "no web view";
    capture_error = "boom";
    press(kWindow);
    press(kScrolling);
    press(kMonitor);
    runtime.run_all();
    EXPECT_THAT(err, ElementsAre("Failed to emit window shortcut event: no web view",
                                 "Failed to emit scrolling shortcut event: no web view",
                                 "Monitor capture failed: boom",
                                 "Failed to emit monitor shortcut event: no web view"));
    // With the capture failed there is no picture to deliver, so even a lost fallback event leaves
    // the window alone.
    EXPECT_THAT(windows.calls, IsEmpty());
}

TEST_F(HotkeyHandlersTest, RegionStartsTheSelectionOrSaysWhyNot) {
    press(kRegion);
    runtime.run_all();
    // start_region_selection is still empty here, and the handler answers with an error instead of
    // calling it.
    EXPECT_THAT(err, ElementsAre("[selector/start] failed to start region selection from "
                                 "shortcut: Region selection is not available in this build yet"));
    err.clear();

    int starts = 0;
    // Fails the first time and succeeds the second, so one handler object shows both outcomes.
    start_region_selection = [&]() -> app::Reply {
        ++starts;
        return starts == 1 ? app::Reply(fail("No monitors found")) : app::reply_null();
    };
    std::vector<std::string> told;
    // A second object is needed because the fixture's was built by the press above, without a
    // selection callback. It gets no capture callback, which the region path does not use, and no
    // gate.
    HotkeyHandlers with_selection(
        HotkeyDeps{runtime,
                   events,
                   windows,
                   {},
                   start_region_selection,
                   [this](const std::string& l) { err.push_back(l); },
                   clock,
                   [&told](const std::string& text) { told.push_back(text); }});
    // Both presses come at the same clock time and both start a selection, so region presses are
    // not coalesced as the other modes' are.
    with_selection.on_region_shortcut({}, host::KeyState::pressed);
    with_selection.on_region_shortcut({}, host::KeyState::pressed);
    runtime.run_all();
    EXPECT_EQ(starts, 2);
    EXPECT_THAT(err, ElementsAre("[selector/start] failed to start region selection from "
                                 "shortcut: No monitors found"));
    // The failure is both logged and told to the user callback; the successful second start adds
    // nothing to either.
    EXPECT_THAT(told, ElementsAre("Region capture failed: No monitors found"));
    EXPECT_THAT(events.emitted, IsEmpty());
    EXPECT_THAT(captures, IsEmpty());
}

}  // namespace
}  // namespace tarn::shortcuts
