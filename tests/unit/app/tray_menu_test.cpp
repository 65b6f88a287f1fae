/*
 * Drives the tray menu through fakes: a chosen id goes to on_tray_menu_event, which shows the
 * window, emits an event, queues a quick capture or quits. A running scrolling capture takes
 * precedence over all of these. The quick capture itself is also called directly to check its
 * outcomes. The last tests cover the spec handed to the tray and TrayHandlers, which accepts
 * choices before the dependencies exist and carries them out on attach.
 */
#include "app/tray_menu.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "fakes/fake_host.h"
#include "fakes/fake_task_runtime.h"

namespace tarn::app {
namespace {

using State = fakes::FakeWindows::State;

// The calls that bring the main window back, in the order they must come.
const std::vector<std::string> kShown = {"show main", "unminimize main", "set_focus main"};

class TrayMenuTest : public ::testing::Test {
  protected:
    // Builds a fresh set of dependencies on each call, all tied to this fixture. The callbacks
    // read the members when they run, so a test can change refresh_error or capture_running after
    // the set was made.
    TrayDeps deps() {
        return TrayDeps{
            .windows = windows,
            .events = events,
            .tasks = tasks,
            .refresh_global_shortcuts = [this]() -> Result<std::string> {
                // Logged before the error check, so a failed attempt shows up in the log as well.
                log.push_back("refresh");
                if (!refresh_error.empty()) return fail(refresh_error);
                return std::string("5 active, 0 restored, 0 failures");
            },
            .capture_screen = [this](const CaptureScreenArgs& args) -> Reply {
                log.push_back("capture");
                capture_args = args;
                if (!capture_error.empty()) return fail(capture_error);
                return std::string(R"({"kind":"data","width":3})");
            },
            .quit = [this] { ++quits; },
            .cancel_scrolling_capture = [this] { return std::exchange(capture_running, false); },
            .out_line = [this](const std::string& line) { out.push_back(line); },
            .err_line = [this](const std::string& line) { err.push_back(line); },
        };
    }

    void hide_main() { windows.windows["main"] = State{false, true, false, false}; }

    fakes::FakeWindows windows;
    fakes::FakeEvents events;
    fakes::FakeTaskRuntime tasks;
    std::string refresh_error;
    std::string capture_error;
    std::optional<CaptureScreenArgs> capture_args;
    std::vector<std::string> log;
    int quits = 0;
    bool capture_running = false;
    std::vector<std::string> out;
    std::vector<std::string> err;
};

TEST_F(TrayMenuTest, MenuHasTheFixedEntriesInOrder) {
    const auto entries = tray_menu_entries();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"show", "Show"},
        {"quick_capture", "Quick Capture"},
        {"capture", "New Screenshot (Open)"},
        {"check_for_updates", "Check for Updates\xE2\x80\xA6"},
        {"", ""},
        {"quit", "Quit"},
    };
    // Must stop the test on a mismatch, as the loop below indexes expected by the size of entries.
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].id, expected[i].first) << i;
        EXPECT_EQ(entries[i].label, expected[i].second) << i;
    }
    EXPECT_TRUE(entries[4].is_separator());
}

// The two entries that emit an event first need the main window: without it there is neither a
// window call nor an event. Quitting needs no window. Ids are matched by case, so "Show" does
// nothing, and so does the separator's empty id. Quick capture is left out here because it queues
// a task.
TEST_F(TrayMenuTest, EachEntryDoesItsOwnThing) {
    struct Case {
        const char* id;
        bool main_exists;
        std::vector<std::string> window_calls;
        std::vector<std::string> events;
        int quits;
    };
    const Case cases[] = {
        {"show", true, kShown, {}, 0},
        {"show", false, {}, {}, 0},
        {"capture", true, kShown, {"tray-capture"}, 0},
        {"capture", false, {}, {}, 0},
        {"check_for_updates", true, kShown, {"check-for-updates"}, 0},
        {"check_for_updates", false, {}, {}, 0},
        {"quit", true, {}, {}, 1},
        {"Show", true, {}, {}, 0},
        {"", true, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.main_exists ? " with main" : " without main"));
        // Fresh fakes drop the calls, events and windows of the row before; without a hide_main
        // afterwards there is no main window at all.
        windows = {};
        events = {};
        quits = 0;
        if (c.main_exists) hide_main();
        on_tray_menu_event(deps(), c.id);
        EXPECT_EQ(windows.calls, c.window_calls);
        std::vector<std::string> names;
        for (const auto& [name, payload] : events.emitted) {
            names.push_back(name);
            EXPECT_TRUE(payload.is_null()) << name;
        }
        EXPECT_EQ(names, c.events);
        EXPECT_EQ(quits, c.quits);
        EXPECT_TRUE(tasks.tasks.empty());
        EXPECT_TRUE(err.empty());
    }
}

// Even "quit" only cancels: the count stays at 0 until the entry is chosen a second time.
TEST_F(TrayMenuTest, WhileAScrollingCaptureRunsAnyChoiceCancelsItAndDoesNothingElse) {
    for (const char* id : {"show", "quick_capture", "capture", "quit"}) {
        SCOPED_TRACE(id);
        windows = {};
        quits = 0;
        out.clear();
        hide_main();
        capture_running = true;
        on_tray_menu_event(deps(), id);
        EXPECT_FALSE(capture_running) << "cancelled";
        EXPECT_TRUE(windows.calls.empty());
        EXPECT_TRUE(events.emitted.empty());
        EXPECT_TRUE(tasks.tasks.empty());
        EXPECT_EQ(quits, 0);
        EXPECT_EQ(out,
                  std::vector<std::string>{"[capture/scrolling] cancelled from the tray menu"});
        // The next choice, with nothing running, is its own again.
        on_tray_menu_event(deps(), "quit");
        EXPECT_EQ(quits, 1);
    }
}

// A failed "capture" event leaves no message, while the update check writes one line. The window
// is visible in the end, so a failed emit does not undo showing it.
TEST_F(TrayMenuTest, EmitFailuresAreReportedOnlyForTheUpdateCheck) {
    hide_main();
    events.fail_with = "no web view";
    on_tray_menu_event(deps(), "capture");
    EXPECT_TRUE(err.empty());
    on_tray_menu_event(deps(), "check_for_updates");
    EXPECT_EQ(err,
              std::vector<std::string>{"Failed to dispatch update check from tray: no web view"});
    EXPECT_TRUE(windows.windows["main"].visible);
}

// Two choices queue two separate tasks; they are not merged, and each refreshes the shortcuts
// before its own capture.
TEST_F(TrayMenuTest, QuickCaptureRunsLaterOnTheTaskRuntime) {
    hide_main();
    on_tray_menu_event(deps(), "quick_capture");
    on_tray_menu_event(deps(), "quick_capture");
    EXPECT_TRUE(log.empty()) << "the handler must return before the capture runs";
    ASSERT_EQ(tasks.tasks.size(), 2u);
    tasks.run_all();
    EXPECT_EQ(log, (std::vector<std::string>{"refresh", "capture", "refresh", "capture"}));
}

// A failed refresh is reported but does not stop the capture. A failed capture emits nothing and
// leaves the window alone. Only when the finished capture cannot be delivered is the window
// brought up.
TEST_F(TrayMenuTest, QuickCaptureOutcomes) {
    struct Case {
        const char* name;
        std::string refresh_error;
        std::string capture_error;
        std::string emit_error;
        std::vector<std::string> out;
        std::vector<std::string> err;
        // Whether an emit was attempted, not whether it succeeded: the fake records the event even
        // when it is told to fail, hence true in the delivery row.
        bool emitted;
        std::vector<std::string> window_calls;
    };
    const std::string refreshed =
        "[shortcuts/tray] refreshed bindings before quick capture: 5 active, 0 restored, 0 "
        "failures";
    const Case cases[] = {
        {"success", "", "", "", {refreshed}, {}, true, {}},
        {"refresh fails, capture still runs",
         "hotkey busy",
         "",
         "",
         {},
         {"[shortcuts/tray] binding refresh failed before quick capture: hotkey busy"},
         true,
         {}},
        {"capture fails",
         "",
         "no monitor",
         "",
         {refreshed},
         {"Tray quick capture failed: no monitor"},
         false,
         {}},
        {"delivery fails",
         "",
         "",
         "no web view",
         {refreshed},
         {"Tray quick capture result delivery failed: no web view"},
         true,
         kShown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        windows = {};
        // Has to follow the reset, which removed the main window; without it the delivery row
        // would have no window to show.
        hide_main();
        events = {};
        events.fail_with = c.emit_error;
        refresh_error = c.refresh_error;
        capture_error = c.capture_error;
        log.clear();
        out.clear();
        err.clear();
        capture_args.reset();

        // Called directly instead of through the menu, so the outcome is there on return and no
        // task has to be run.
        tray_quick_capture(deps());

        EXPECT_EQ(log, (std::vector<std::string>{"refresh", "capture"}));
        ASSERT_TRUE(capture_args);
        EXPECT_EQ(capture_args->mode, "monitor");
        EXPECT_TRUE(capture_args->copy_to_cb);
        EXPECT_FALSE(capture_args->restore_window);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err, c.err);
        if (c.emitted) {
            ASSERT_EQ(events.emitted.size(), 1u);
            EXPECT_EQ(events.emitted[0].first, "native-screenshot-captured");
            // The capture replies with JSON text, but the page must get the parsed object and not
            // a string holding JSON.
            EXPECT_EQ(events.emitted[0].second, base::Json::parse(R"({"kind":"data","width":3})"));
        } else {
            EXPECT_TRUE(events.emitted.empty());
        }
        EXPECT_EQ(windows.calls, c.window_calls);
    }
}

// Activating the icon has to do the same as the entry named in activate_entry, here "show".
TEST_F(TrayMenuTest, SpecBindsMenuAndLeftClickToTheHandlers) {
    hide_main();
    host::TraySpec spec = tray_spec(deps(), {1, 2, 3});
    EXPECT_EQ(spec.tooltip, "Tarn Screenshot");
    EXPECT_EQ(spec.icon_png, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(spec.menu.size(), 6u);
    EXPECT_EQ(spec.activate_entry, "show");

    spec.on_activate();
    EXPECT_EQ(windows.calls, kShown);
    spec.on_menu("quit");
    EXPECT_EQ(quits, 1);
}

// Before attach only the latest menu choice is kept, with the click kept beside it. "quit"
// therefore replaces "show", and the one set of show calls comes from the click; had "show" been
// kept too, the calls would appear twice.
TEST_F(TrayMenuTest, ChoicesMadeBeforeTheProgramIsBuiltAreCarriedOutOnceItIs) {
    hide_main();
    TrayHandlers handlers;
    // The spec is taken before attach and used after it, so its callbacks must reach the
    // dependencies through handlers, which has to outlive it.
    host::TraySpec spec = handlers.spec({1, 2, 3});
    EXPECT_EQ(spec.menu.size(), 6u);
    EXPECT_EQ(spec.activate_entry, "show");
    spec.on_menu("show");
    spec.on_menu("quit");
    spec.on_activate();
    EXPECT_TRUE(windows.calls.empty());
    EXPECT_EQ(quits, 0);

    // The latest menu choice, and the click.
    handlers.attach(deps());
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(windows.calls, kShown);
    // From now on at once, and nothing kept is carried out twice.
    spec.on_menu("quit");
    // One quit from the kept choice and one from this call; the unchanged window calls show that
    // the click was not replayed.
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(windows.calls, kShown);
}

}  // namespace
}  // namespace tarn::app
