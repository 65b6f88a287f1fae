// The program never photographs its own windows and never takes the keyboard from the one that is
// open: a capture asked for during a selection is turned away, and the selection goes on; the
// main window's dialogs go away for a capture with it and come back above it; a start at login
// where no tray shows the icon leaves a window the user can find.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/x11/x11_screen.h"
#include "platform/x11/x11_window_lookup.h"
#include "real_scroll_clients.h"
// Xlib comes in with these: after every header of ours that names Status.
#include "program_fixture.h"
#include "program_probes.h"
#include "region_probes.h"
#include "x11_background.h"

namespace tarn::testing {
namespace {

constexpr const char* kTitle = "Tarn Screenshot";
constexpr const char* kTurnedAway = "[capture] turned away a ";

Rgb desktop_pixel(unsigned x, unsigned y) {
    return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x * 3 + y)};
}

Window keyboard_focus(Display* display) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus;
}

// Whether the keyboard is in one of the overlays (or a window inside one).
bool focus_in_overlay(Display* display) {
    Window focus = keyboard_focus(display);
    const auto shown = overlays(display);
    while (focus != 0 && focus != PointerRoot && focus != DefaultRootWindow(display)) {
        for (const auto& overlay : shown) {
            if (overlay.first == focus) return true;
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, focus, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        focus = parent;
    }
    return false;
}

// The windows of the window manager's list, bottom to top.
std::vector<Window> client_stacking(Display* display) {
    std::vector<Window> stacking;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False), 0, 1024,
                           False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data) {
        const auto* windows = reinterpret_cast<const Window*>(data);
        stacking.assign(windows, windows + count);
        XFree(data);
    }
    return stacking;
}

std::string net_wm_name(Display* display, Window window) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(display, "UTF8_STRING", False), &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return title;
}

// The main window among the window manager's clients (the tray's fallback icon bears its title
// too), once it is mapped; else 0.
Window mapped_main_window(Display* display) {
    for (Window window : client_stacking(display)) {
        XWindowAttributes a;
        if (net_wm_name(display, window) == kTitle && XGetWindowAttributes(display, window, &a) &&
            a.map_state == IsViewable && a.width > 100) {
            return window;
        }
    }
    return 0;
}

// Whether the screen shows a run of 40 white pixels: the quick editor's Save pill once it can
// copy. The desktop's pattern has none, dimmed or not.
bool quick_editor_ready(Display* display, unsigned width, unsigned height) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, width, height, AllPlanes,
                              ZPixmap);
    if (!image) return false;
    bool found = false;
    for (int y = 0; y < image->height && !found; ++y) {
        int run = 0;
        for (int x = 0; x < image->width && !found; ++x) {
            run = (XGetPixel(image, x, y) & 0xFFFFFF) == 0xFFFFFF ? run + 1 : 0;
            found = run >= 40;
        }
    }
    XDestroyImage(image);
    return found;
}

class ProgramOwnWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        display_ = desktop_.display();
        width_ = static_cast<unsigned>(DisplayWidth(display_, DefaultScreen(display_)));
        height_ = static_cast<unsigned>(DisplayHeight(display_, DefaultScreen(display_)));
        // A desktop of known pixels: a capture of the screen holds these and nothing of ours.
        ASSERT_TRUE(set_background_pixels(display_, DefaultRootWindow(display_), width_, height_,
                                          desktop_pixel));
    }

    void start() {
        program_.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
        program_.start();
        ASSERT_TRUE(wait_until([&] { return desktop_.find_mapped(kTitle) != 0; }));
        ASSERT_TRUE(program_.hotkeys_active()) << program_.log();
        ASSERT_TRUE(program_.page_listening()) << program_.log();
    }

    // Opens a region selection and answers once every overlay is ready and has the keyboard.
    void open_selection() {
        const size_t ready = program_.log_count("every overlay is ready");
        desktop_.press_combination({XK_Control_L, XK_Shift_L, XK_a});
        ASSERT_TRUE(wait_until([&] { return program_.log_count("every overlay is ready") > ready; }))
            << program_.log();
        ASSERT_TRUE(wait_until([&] { return focus_in_overlay(display_); }))
            << "the overlay has no keyboard";
    }

    // Each road a full-screen or monitor capture comes by, while the selection is open: each is
    // turned away, no picture is taken, and the overlay keeps the keyboard, so Escape ends it.
    void expect_captures_turned_away_and_escape_ends() {
        const size_t turned = program_.log_count(kTurnedAway);
        desktop_.press_combination({XK_Control_L, XK_Shift_L, XK_f});
        desktop_.press_combination({XK_Control_L, XK_Shift_L, XK_m});
        EXPECT_EQ(program_.second_launch({"--capture=fullscreen"}), 0);
        EXPECT_TRUE(wait_until([&] { return program_.log_count(kTurnedAway) >= turned + 3; },
                               30000))
            << program_.log();
        EXPECT_EQ(library_entries(program_), 0u) << "a picture was taken during the selection";
        EXPECT_EQ(run_command("timeout 5 xclip -selection clipboard -o 2>/dev/null"), "other");
        EXPECT_TRUE(focus_in_overlay(display_)) << "the overlay lost the keyboard";
        EXPECT_FALSE(overlays(display_).empty()) << "the selection did not stay open";
        // The first Escape may only end the text being typed; the next ends the selection.
        for (int press = 0; press < 3 && !overlays(display_).empty(); ++press) {
            desktop_.press_combination({XK_Escape});
            wait_until([&] { return overlays(display_).empty(); }, 5000);
        }
        EXPECT_TRUE(wait_until([&] { return overlays(display_).empty(); }, 30000))
            << "Escape did not end the selection\n"
            << program_.log();
        // The main window comes back once the selection has ended, with the focus: the last of
        // what the page asked for while the selection was open.
        Window main_window = 0;
        EXPECT_TRUE(wait_until([&] { return (main_window = desktop_.find_mapped(kTitle)) != 0; },
                               30000));
        EXPECT_TRUE(wait_until([&] { return desktop_.active_window() == main_window; }, 30000))
            << "the main window came back without the focus\n"
            << program_.log();
    }

    // A full-screen capture now holds the desktop alone: not the main window, no overlay.
    void expect_exact_desktop_capture() {
        desktop_.press_combination({XK_Control_L, XK_Shift_L, XK_f});
        ASSERT_TRUE(wait_until([&] { return library_entries(program_) >= 1; }, 30000))
            << program_.log();
        EXPECT_EQ(first_entry_mismatch(program_, desktop_pixel, width_, height_), "");
        EXPECT_TRUE(wait_until([&] { return clipboard_holds_png(); }, 30000));
        EXPECT_EQ(clipboard_picture_mismatch(desktop_pixel, width_, height_), "");
    }

    Program program_;
    Desktop desktop_;
    Display* display_ = nullptr;
    unsigned width_ = 0;
    unsigned height_ = 0;
};

TEST_F(ProgramOwnWindows, ACaptureDuringARegionSelectionIsTurnedAwayAndEscapeStillEndsIt) {
    start();
    ASSERT_NE(put_other_on_clipboard(display_), 0u);
    open_selection();
    expect_captures_turned_away_and_escape_ends();
    expect_exact_desktop_capture();
}

TEST_F(ProgramOwnWindows, ACaptureDuringTheQuickEditorIsTurnedAwayAndEscapeStillEndsIt) {
    start();
    ASSERT_NE(put_other_on_clipboard(display_), 0u);
    open_selection();
    // A region drawn: the quick editor opens on it, with a text typed into its form.
    desktop_.drag(300, 200, 900, 600);
    ASSERT_TRUE(wait_until([&] { return quick_editor_ready(display_, width_, height_); }))
        << "no quick editor";
    desktop_.press_combination({XK_t});
    desktop_.move_pointer(500, 400);
    XTestFakeButtonEvent(display_, Button1, True, CurrentTime);
    XTestFakeButtonEvent(display_, Button1, False, CurrentTime);
    XSync(display_, False);
    for (KeySym key : {XK_a, XK_b, XK_c}) desktop_.press_combination({key});
    expect_captures_turned_away_and_escape_ends();
    expect_exact_desktop_capture();
}

// A capture key pressed while a scrolling capture scrolls its window is turned away: the capture
// runs to its end, no overlay comes up without the keyboard, and the next selection has it.
TEST_F(ProgramOwnWindows, ACaptureKeyDuringAScrollingCaptureIsTurnedAwayAndTheNextSelectionHasTheKeyboard) {
    char folder_pattern[] = "/tmp/tarn-own-windows-log-XXXXXX";
    const std::filesystem::path folder = mkdtemp(folder_pattern);
    write_numbered_log(folder / "f", 1500);
    Terminal terminal({"-e", "less", (folder / "f").string()}, "+10+10");
    platform::x11::X11WindowLookup windows;
    const auto window = terminal.start(windows);
    ASSERT_TRUE(window.has_value()) << "no terminal window";
    const auto rect = windows.client_rect(*window);
    ASSERT_TRUE(rect.has_value());

    start();
    // Beside the terminal, so that the click picks the terminal in the frozen picture.
    const Window main_window = mapped_main_window(display_);
    ASSERT_NE(main_window, 0u);
    XMoveWindow(display_, main_window, rect->x + static_cast<int>(rect->width) + 40, 60);
    XSync(display_, False);
    ASSERT_TRUE(wait_until([&] {
        const auto place = desktop_.screen_geometry(main_window);
        return place && (*place)[0] >= rect->x + static_cast<int>(rect->width);
    }));
    // The document's rows above the prompt: they change only when the terminal scrolls.
    platform::x11::X11Screen screen;
    const platform::ScreenRect rows{rect->x, rect->y, rect->width, rect->height - 3 * kCellRows};
    const ClientPicture at_start = take_at_rest(screen, rows);
    ASSERT_TRUE(wait_until(
        [&] {
            desktop_.press_combination({XK_Control_L, XK_Shift_L, XK_s});
            return wait_until([&] { return !overlays(display_).empty(); }, 3000);
        },
        30000))
        << "no overlay after the scrolling hotkey\n"
        << program_.log();
    const int click_x = rect->x + static_cast<int>(rect->width / 2);
    const int click_y = rect->y + static_cast<int>(rect->height / 2);
    ASSERT_TRUE(wait_until(
        [&] {
            run_command("xdotool mousemove " + std::to_string(click_x) + " " +
                        std::to_string(click_y) + " click 1");
            return wait_until([&] { return overlays(display_).empty(); }, 2000);
        },
        30000))
        << "the overlays stayed\n"
        << program_.log();
    // The capture has begun scrolling the terminal.
    ASSERT_TRUE(poll_until([&] { return take(screen, rows).rgba != at_start.rgba; }, 60s))
        << program_.log();
    desktop_.press_combination({XK_Control_L, XK_Shift_L, XK_a});
    EXPECT_TRUE(wait_until([&] {
        return program_.log_count(
                   "[capture] turned away a region capture from the hotkey: the scrolling "
                   "capture is open") == 1;
    })) << program_.log();
    EXPECT_TRUE(wait_until([&] { return library_entries(program_) >= 1; }, 120000))
        << "no scrolling capture in the library\n"
        << program_.log();
    EXPECT_EQ(program_.log_count("[capture/scrolling] stop="), 1u) << program_.log();
    EXPECT_TRUE(overlays(display_).empty()) << "an overlay came up for the turned-away key";

    // The main window is back; a selection now takes the keyboard, and Escape ends it.
    ASSERT_TRUE(wait_until([&] { return desktop_.find_mapped(kTitle) != 0; }, 30000));
    open_selection();
    desktop_.press_combination({XK_Escape});
    EXPECT_TRUE(wait_until([&] { return overlays(display_).empty(); }, 30000))
        << "Escape did not end the selection\n"
        << program_.log();
    std::filesystem::remove_all(folder);
}

// Whether `upper` stands above `lower` in the window manager's stacking.
bool stacked_above(Display* display, Window upper, Window lower) {
    const auto stacking = client_stacking(display);
    const auto up = std::find(stacking.begin(), stacking.end(), upper);
    const auto low = std::find(stacking.begin(), stacking.end(), lower);
    return up != stacking.end() && low != stacking.end() && up > low;
}

// A capture while the main window's own dialog is open: the dialog is not in the picture, and
// afterwards it stands above the window again and has the keyboard, as a modal dialog must.
TEST_F(ProgramOwnWindows, ACaptureWhileADialogIsOpenLeavesItOutAndBringsItBackAboveItsWindow) {
    start();
    desktop_.press_combination({XK_Control_L, XK_Shift_L, XK_f});
    ASSERT_TRUE(wait_until([&] { return library_entries(program_) >= 1; }, 30000))
        << program_.log();
    Window main_window = 0;
    ASSERT_TRUE(wait_until([&] { return (main_window = mapped_main_window(display_)) != 0; }));
    // The editor toolbar's Delete, at its place in the window, asks first.
    Window dialog = 0;
    ASSERT_TRUE(wait_until(
        [&] {
            const auto place = desktop_.screen_geometry(main_window);
            if (!place) return false;
            run_command("xdotool mousemove " + std::to_string((*place)[0] + 1152) + " " +
                        std::to_string((*place)[1] + 88) + " click 1");
            return wait_until([&] { return (dialog = desktop_.find_mapped("Confirm Delete")) != 0; },
                              3000);
        },
        60000))
        << "no Confirm Delete dialog";
    ASSERT_TRUE(wait_until([&] { return desktop_.focused(dialog); }, 30000));

    desktop_.press_combination({XK_Control_L, XK_Shift_L, XK_m});
    ASSERT_TRUE(wait_until([&] { return library_entries(program_) >= 2; }, 30000))
        << program_.log();
    EXPECT_EQ(first_entry_mismatch(program_, desktop_pixel, width_, height_), "")
        << "the monitor capture holds more than the desktop";
    EXPECT_TRUE(wait_until([&] { return mapped_main_window(display_) == main_window; }, 30000));
    EXPECT_TRUE(wait_until(
        [&] {
            return desktop_.find_mapped("Confirm Delete") == dialog &&
                   stacked_above(display_, dialog, main_window) && desktop_.focused(dialog);
        },
        30000))
        << "the dialog is not back above its window with the keyboard; dialog mapped "
        << (desktop_.find_mapped("Confirm Delete") != 0) << ", above "
        << stacked_above(display_, dialog, main_window) << ", focused "
        << desktop_.focused(dialog);
    desktop_.press_combination({XK_Escape});
}

// Where no tray shows the icon, a window left in the tray could never be found: a start at login
// leaves it minimized, as a close does there, and a second launch brings it back.
TEST_F(ProgramOwnWindows, ALoginStartWithNoTrayLeavesTheWindowMinimized) {
    program_.write_settings(R"({"minimizeToTray": true, "launchAtStartup": false})");
    program_.start({"--startup"});
    EXPECT_TRUE(wait_until([&] { return desktop_.wm_state(kTitle) == IconicState; }, 60000))
        << "the window is not minimized; its state is " << desktop_.wm_state(kTitle).value_or(-1)
        << "\n"
        << program_.log();
    EXPECT_EQ(program_.second_launch({}), 0);
    EXPECT_TRUE(wait_until([&] { return desktop_.find_mapped(kTitle) != 0; }, 30000));
    EXPECT_EQ(desktop_.wm_state(kTitle), NormalState);
}

}  // namespace
}  // namespace tarn::testing
