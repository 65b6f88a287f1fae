// The settings view of the real program as a hand meets it: a shortcut recorded there reaches
// the page, even when it is one of the program's own global shortcuts.
#include <gtest/gtest.h>

#include <string>

// Before the X headers, whose Status macro would clash with ours.
#include "program_probes.h"

#include "editor_window.h"
#include "program_fixture.h"

namespace tarn::testing {
namespace {

constexpr const char* kTitle = "Tarn Screenshot";
constexpr const char* kCopied = "\u2713 [clipboard] copy successful";
constexpr const char* kPaused =
    "[shortcuts/pause] global shortcuts paused while a shortcut is recorded";
constexpr const char* kResumed = "[shortcuts/pause] global shortcuts resumed";
constexpr unsigned long kSecondary = 0x1b2232;

// The settings view in the 1200 × 800 main window: the sidebar's Settings button, the tab
// column, and the first capture mode's Add shortcut on the Hotkeys tab.
constexpr int kSettingsButtonX = 223, kSettingsButtonY = 761;
constexpr int kTabX = 420, kGeneralTabY = 167, kHotkeysTabY = 207;
constexpr int kAddAllScreensX = 1083, kAddAllScreensY = 503;

TEST(ProgramSettings, ARecordedGlobalCombinationReachesThePageInsteadOfCapturing) {
    Program program;
    Desktop desktop;
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    program.start();
    Window window = 0;
    ASSERT_TRUE(wait_until([&] { return (window = desktop.find_mapped(kTitle)) != 0; }));
    ASSERT_TRUE(program.hotkeys_active()) << program.log();
    Display* display = desktop.display();
    const auto [x, y] = screen_origin(display, window);
    const auto shows = [&](int at_x, int at_y, unsigned long colour, int timeout_ms = 60000) {
        return wait_until(
            [&] {
                WindowPixels pixels(display, window);
                return pixels.ok() && pixels.at(at_x, at_y) == colour;
            },
            timeout_ms);
    };

    // The window maps before its page is drawn, and a click on a page not drawn yet reaches no
    // button: on a busy machine that takes a while. Clicked until the view is there; the button
    // only opens the view, so a second click keeps it open.
    ASSERT_TRUE(wait_until(
        [&] {
            click_at(display, x + kSettingsButtonX, y + kSettingsButtonY);
            return shows(kTabX, kGeneralTabY, kSecondary, 5000);
        },
        120000))
        << "the settings view did not open";
    click_at(display, x + kTabX, y + kHotkeysTabY);
    ASSERT_TRUE(shows(kTabX, kHotkeysTabY, kSecondary)) << "the Hotkeys tab did not open";
    click_at(display, x + kAddAllScreensX, y + kAddAllScreensY);
    ASSERT_TRUE(wait_until([&] { return program.log_count(kPaused) == 1; })) << program.log();

    // The full-screen shortcut, recorded: the page takes it (and refuses it as that mode's own),
    // which ends the recording.
    press_keys(display, {XK_Control_L, XK_Shift_L, XK_f});
    ASSERT_TRUE(wait_until([&] { return program.log_count(kResumed) == 1; })) << program.log();
    // A capture would have hidden the window first, and its blur ended the recording.
    EXPECT_NE(desktop.find_mapped(kTitle), 0u) << "the recorded keys started a capture";
    EXPECT_EQ(program.log_count(kCopied), 0u) << program.log();

    // Back in force: the same keys now capture, once.
    press_keys(display, {XK_Control_L, XK_Shift_L, XK_f});
    ASSERT_TRUE(wait_until([&] {
        return library_entries(program) >= 1 && program.log_count(kCopied) >= 1;
    })) << program.log();
    EXPECT_EQ(program.log_count(kCopied), 1u) << program.log();
    EXPECT_EQ(library_entries(program), 1u);
}

}  // namespace
}  // namespace tarn::testing
