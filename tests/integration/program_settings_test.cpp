// The settings and library views of the real program as a hand meets them: a shortcut recorded
// there reaches the page, even when it is one of the program's own global shortcuts; an unsaved
// edit outlives a capture that takes the window from it; a copy key with nothing selected leaves
// the clipboard to whoever holds it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>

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
// The sidebar's Library button, and the empty library's Start capture button.
constexpr int kLibraryButtonX = 98, kLibraryButtonY = 761;
constexpr int kStartCaptureX = 730, kStartCaptureY = 488;
// The General tab's "Open at login" switch: its middle, and a point of its track that the knob
// covers while it is off and leaves in the accent colour while it is on.
constexpr int kLoginSwitchX = 1134, kLoginSwitchY = 217;
constexpr int kLoginTrackX = 1125;
constexpr unsigned long kAccent = 0xbc2026;
constexpr unsigned long kKnob = 0xffffff;

std::string clipboard_text() {
    return run_command("timeout 5 xclip -selection clipboard -o 2>/dev/null");
}

// The main window of a program started on the test's display, its origin, and the views it
// opens by clicking where a hand would, until the page shows them.
class MainWindow {
  public:
    MainWindow(Program& program, Desktop& desktop) : program_(program), desktop_(desktop) {}

    bool find() {
        if (!wait_until([&] { return (window_ = desktop_.find_mapped(kTitle)) != 0; }))
            return false;
        std::tie(x_, y_) = screen_origin(desktop_.display(), window_);
        return program_.page_listening();
    }

    bool shows(int at_x, int at_y, unsigned long colour, int timeout_ms = 60000) {
        return wait_until(
            [&] {
                WindowPixels pixels(desktop_.display(), window_);
                return pixels.ok() && pixels.at(at_x, at_y) == colour;
            },
            timeout_ms);
    }

    // The window maps before its page is drawn, and a click on a page not drawn yet reaches no
    // button: on a busy machine that takes a while. Clicked until the view is there; the buttons
    // only open their view, so a second click keeps it open.
    bool open(int button_x, int button_y, int shown_x, int shown_y) {
        return wait_until(
            [&] {
                click(button_x, button_y);
                return shows(shown_x, shown_y, kSecondary, 5000);
            },
            120000);
    }
    bool open_settings() { return open(kSettingsButtonX, kSettingsButtonY, kTabX, kGeneralTabY); }
    bool open_library() {
        return open(kLibraryButtonX, kLibraryButtonY, kStartCaptureX, kStartCaptureY);
    }

    void click(int at_x, int at_y) { click_at(desktop_.display(), x_ + at_x, y_ + at_y); }
    unsigned long pixel(int at_x, int at_y) {
        WindowPixels pixels(desktop_.display(), window_);
        return pixels.ok() ? pixels.at(at_x, at_y) : 0;
    }
    Window window() const { return window_; }

  private:
    Program& program_;
    Desktop& desktop_;
    Window window_ = 0;
    int x_ = 0;
    int y_ = 0;
};

bool stored_launch_at_startup(const Program& program) {
    std::ifstream file(program.root() / "config/Tarn Screenshot/settings.json");
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    const auto settings = base::parse_json(text);
    return settings && settings->is_object() && settings->value("launchAtStartup", false);
}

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

TEST(ProgramSettings, AnUnsavedEditOutlivesACaptureFromASecondLaunch) {
    Program program;
    Desktop desktop;
    program.write_settings(R"({"launchAtStartup": true, "autoSave": false})");
    program.start();
    MainWindow main(program, desktop);
    ASSERT_TRUE(main.find()) << program.log();
    ASSERT_TRUE(main.open_settings()) << "the settings view did not open";
    ASSERT_TRUE(main.shows(kLoginTrackX, kLoginSwitchY, kAccent)) << "Open at login is not on";
    main.click(kLoginSwitchX, kLoginSwitchY);
    ASSERT_TRUE(main.shows(kLoginTrackX, kLoginSwitchY, kKnob)) << "Open at login did not go off";

    // The capture hides the window and brings it back on the workspace.
    EXPECT_EQ(program.second_launch({"--capture=fullscreen"}), 0);
    ASSERT_TRUE(wait_until([&] { return library_entries(program) >= 1; })) << program.log();
    ASSERT_TRUE(wait_until([&] { return desktop.find_mapped(kTitle) == main.window(); }));

    // Back in the settings: the switch as the user left it, drawn in the same picture as the tab.
    ASSERT_TRUE(main.open_settings()) << "the settings view did not open again";
    unsigned long track = 0;
    ASSERT_TRUE(wait_until([&] {
        track = main.pixel(kLoginTrackX, kLoginSwitchY);
        return track == kAccent || track == kKnob;
    })) << "the switch is not drawn";
    EXPECT_EQ(track, kKnob) << "the unsaved edit was thrown away";
    EXPECT_TRUE(stored_launch_at_startup(program)) << "the edit was saved";
}

TEST(ProgramSettings, ACopyKeyWithNothingSelectedLeavesTheClipboardsTextInTheLibraryAndSettings) {
    Program program;
    Desktop desktop;
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    program.start();
    MainWindow main(program, desktop);
    ASSERT_TRUE(main.find()) << program.log();
    Display* display = desktop.display();
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    ASSERT_TRUE(main.open_library()) << "the library did not open";

    // Pressed in each view with another program's text on the clipboard. The page takes keys
    // and clicks in the order they come: once the view that the next click opens is drawn, the
    // copy key before it has been handled.
    const struct {
        const char* view;
        std::function<bool()> open_next;
    } views[] = {
        {"the library", [&] { return main.open_settings(); }},
        {"the settings",
         [&] {
             main.click(kTabX, kHotkeysTabY);
             return main.shows(kTabX, kHotkeysTabY, kSecondary);
         }},
    };
    for (const auto& [view, open_next] : views) {
        SCOPED_TRACE(view);
        const Window other = put_other_on_clipboard(display);
        ASSERT_NE(other, 0u) << "no other program took the clipboard";
        ASSERT_TRUE(wait_until([&] { return desktop.focused(main.window()); }));
        press_keys(display, {XK_Control_L, XK_c});
        ASSERT_TRUE(open_next()) << "the next view did not open";
        EXPECT_EQ(XGetSelectionOwner(display, clipboard), other) << "Ctrl+C took the clipboard";
        EXPECT_EQ(clipboard_text(), "other");
    }
}

}  // namespace
}  // namespace tarn::testing
