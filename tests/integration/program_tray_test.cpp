// The real program's tray icon, driven over the session bus the way a desktop panel drives it.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "base/json.h"
#include "loopback_server.h"
#include "program_fixture.h"
#include "program_probes.h"
#include "status_notifier_host.h"

namespace tarn::testing {
namespace {

using host::updater::testing::LoopbackServer;
using host::updater::testing::Route;

constexpr const char* kTitle = "Tarn Screenshot";
constexpr const char* kFeedPath = "/latest.json";

class ProgramTray : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(panel_.error().empty()) << panel_.error();
        ASSERT_TRUE(desktop_.display());
        // An older version than ours: every check finds nothing to offer.
        feed_.route(kFeedPath, Route::ok(R"({"version": "0.0.1", "platforms": {}})"));
        program_.set_env("TARN_UPDATER_ENDPOINT", feed_.url(kFeedPath));
        program_.write_settings(
            R"({"minimizeToTray": true, "launchAtStartup": false, "autoSave": false})");
    }

    void start(const std::vector<std::string>& args) {
        program_.start(args);
        item_ = panel_.wait_for_item(program_.program_proper(), 20000);
        ASSERT_TRUE(item_) << "the program's tray icon never registered\n" << program_.log();
    }

    void choose(const std::string& label) {
        std::string failure;
        ASSERT_TRUE(panel_.click(*item_, label, &failure)) << label << ": " << failure;
    }

    bool window_shown() { return desktop_.find_mapped(kTitle) != 0; }

    void close_to_tray() {
        const Window window = desktop_.find_mapped(kTitle);
        ASSERT_NE(window, 0u);
        desktop_.request_close(window);
        ASSERT_TRUE(wait_until([&] { return !window_shown(); }, 30000));
        // With a panel that shows the icon, the window is hidden to the tray, not minimized.
        EXPECT_EQ(desktop_.wm_state(kTitle), WithdrawnState);
    }

    StatusNotifierHost panel_;
    LoopbackServer feed_;
    Program program_;
    Desktop desktop_;
    std::optional<StatusNotifierHost::Item> item_;
};

TEST_F(ProgramTray, TheMenuHasItsEntriesAndEachBringsTheWindowBack) {
    // Started by the login entry with minimize-to-tray on: only the icon shows.
    start({"--startup"});
    std::string failure;
    std::vector<std::string> labels;
    for (const auto& entry : panel_.menu(*item_, &failure))
        labels.push_back(entry.separator ? "-" : entry.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Show", "Quick Capture", "New Screenshot (Open)",
                                                "Check for Updates\u2026", "-", "Quit"}))
        << failure;
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_FALSE(window_shown());

    choose("Show");
    ASSERT_TRUE(wait_until([&] { return window_shown(); }, 30000)) << "Show";
    close_to_tray();

    // A middle click on the icon does what Show does.
    ASSERT_TRUE(panel_.secondary_activate(*item_, &failure)) << failure;
    ASSERT_TRUE(wait_until([&] { return window_shown(); }, 30000)) << "middle click";
    close_to_tray();

    // Only the window comes forward: nothing is captured.
    choose("New Screenshot (Open)");
    ASSERT_TRUE(wait_until([&] { return window_shown(); }, 30000)) << "New Screenshot (Open)";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(library_entries(program_), 0u);
    close_to_tray();

    // The page checks once by itself shortly after start; the entry asks for one more.
    ASSERT_TRUE(wait_until([&] { return feed_.requests(kFeedPath) >= 1; }, 30000))
        << program_.log();
    const size_t automatic = feed_.requests(kFeedPath);
    choose("Check for Updates\u2026");
    ASSERT_TRUE(wait_until([&] { return window_shown(); }, 30000)) << "Check for Updates";
    EXPECT_TRUE(wait_until([&] { return feed_.requests(kFeedPath) > automatic; }, 30000))
        << "no update check after the menu entry\n"
        << program_.log();
    EXPECT_TRUE(program_.running());
}

TEST_F(ProgramTray, ALeftClickBringsTheWindowForwardFromTheTrayOrMinimised) {
    start({});
    Window window = 0;
    ASSERT_TRUE(wait_until([&] { return (window = desktop_.find_mapped(kTitle)) != 0; }));
    const std::pair<const char*, std::function<void()>> put_away[] = {
        {"closed to the tray", [&] { close_to_tray(); }},
        {"minimised", [&] { desktop_.iconify(window); }},
    };
    for (const auto& [how, away] : put_away) {
        away();
        ASSERT_TRUE(wait_until([&] { return !window_shown(); }, 30000)) << how;
        std::string failure;
        ASSERT_TRUE(panel_.activate(*item_, &failure)) << how << ": " << failure;
        EXPECT_TRUE(wait_until([&] { return window_shown() && desktop_.focused(window); }, 30000))
            << how << ": shown " << window_shown() << ", active window " << desktop_.active_window()
            << " instead of " << window;
    }
}

TEST_F(ProgramTray, QuickCaptureReachesClipboardAndLibraryAndQuitEndsCleanly) {
    start({});
    ASSERT_TRUE(wait_until([&] { return window_shown(); }));
    // The page must be up to take the capture into the library: its first update check says so.
    ASSERT_TRUE(wait_until([&] { return feed_.requests(kFeedPath) >= 1; }, 30000))
        << program_.log();

    choose("Quick Capture");
    EXPECT_TRUE(wait_until([&] { return library_entries(program_) >= 1; }, 30000))
        << "no library entry after Quick Capture\n"
        << program_.log();
    EXPECT_TRUE(clipboard_holds_png());
    EXPECT_EQ(program_.log_count("[shortcuts/tray] refreshed bindings before quick capture: "), 1u)
        << program_.log();
    EXPECT_EQ(program_.log_count("Tray quick capture failed"), 0u) << program_.log();

    choose("Quit");
    EXPECT_EQ(program_.wait_exit(30000), 0);
    std::ifstream file(program_.diagnostics_counters());
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    auto counters = base::parse_json(text);
    ASSERT_TRUE(counters) << text;
    const base::Json& runs = (*counters)["runs"];
    ASSERT_TRUE(runs.is_array() && !runs.empty()) << text;
    EXPECT_EQ(runs.back()["cleanExit"], true) << text;
}

TEST_F(ProgramTray, QuitDuringAHotkeyCaptureEndsTheProgramAndANewLaunchStarts) {
    start({});
    ASSERT_TRUE(wait_until([&] { return window_shown(); }));
    ASSERT_TRUE(program_.hotkeys_active()) << program_.log();

    // Quit while the capture task is between hiding the window and writing the clipboard,
    // both of which wait for the main loop.
    desktop_.press_combination({XK_Control_L, XK_Shift_L, XK_f});
    ASSERT_TRUE(wait_until(
        [&] { return program_.log_count("capture_screen: mode=fullscreen") > 0; }, 30000, 1))
        << program_.log();
    choose("Quit");
    ASSERT_EQ(program_.wait_exit(20000), 0) << "the program never ended\n" << program_.log();

    // The socket was let go: the next launch is the running instance, not a hand-over.
    start({});
    EXPECT_TRUE(wait_until([&] { return window_shown(); }));
    EXPECT_TRUE(program_.running());
}

}  // namespace
}  // namespace tarn::testing
