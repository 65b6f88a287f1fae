// The main window's title bar with the real program and window manager: a held press moves the
// window, a tap or a click leaves it where it is, and a double click at any speed the desktop
// takes for one toggles its size.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "base/result.h"
// After our own headers: Xlib defines macros (Status, None) that clash with names of ours.
#include "program_fixture.h"
#include "program_probes.h"

namespace tarn::testing {
namespace {

constexpr const char* kTitle = "Tarn Screenshot";

// Whether the window manager has the window maximised both ways.
bool maximized(Display* display, Window window) {
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom horizontal = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    const Atom vertical = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool both = false;
    if (XGetWindowProperty(display, window, state, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        bool h = false;
        bool v = false;
        for (unsigned long i = 0; i < count; ++i) {
            h = h || atoms[i] == horizontal;
            v = v || atoms[i] == vertical;
        }
        both = h && v;
    }
    if (data) XFree(data);
    return both;
}

constexpr int kDoubleClickMs = 1000;

class ProgramTitleBar : public ::testing::Test {
  protected:
    void SetUp() override {
        program_.write_settings(R"({"launchAtStartup": false})");
        // The desktop's double-click limit, set well above the slowest pair a test sends: on a
        // busy machine the clicks of a pair reach the display server further apart than sent.
        const auto toolkit = program_.root() / "config" / "gtk-3.0";
        std::filesystem::create_directories(toolkit);
        std::ofstream(toolkit / "settings.ini")
            << "[Settings]\ngtk-double-click-time=" << kDoubleClickMs << "\n";
        program_.start();
        ASSERT_TRUE(wait_until([&] { return (window_ = desktop_.find_mapped(kTitle)) != 0; }));
        // The page is up, draws its title bar and takes presses on it.
        ASSERT_TRUE(wait_until([&] { return desktop_.colour_count(window_) > 20; }, 30000));
        ASSERT_TRUE(program_.page_listening()) << program_.log();
        ASSERT_TRUE(program_.hotkeys_active()) << program_.log();
        // The window has the focus and the pointer rests on it, as a hand that is about to use
        // its title bar leaves them; the window manager settles both before our clicks.
        const auto [x, y] = bar_point();
        desktop_.move_pointer(x, y + 200);
        ASSERT_TRUE(wait_until(
            [&] {
                if (desktop_.active_window() == window_ ||
                    frame_of(window_) == desktop_.active_window())
                    return true;
                activate(window_);
                return false;
            },
            30000, 200));
    }

    // The window manager's frame around the client window, or the window itself.
    Window frame_of(Window window) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        Window frame = window;
        while (XQueryTree(desktop_.display(), frame, &root, &parent, &children, &count)) {
            if (children) XFree(children);
            if (parent == root || parent == 0) break;
            frame = parent;
        }
        return frame;
    }

    void activate(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(desktop_.display(), "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // from a pager: honoured without focus-stealing checks
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(desktop_.display(), DefaultRootWindow(desktop_.display()), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(desktop_.display(), False);
    }

    std::array<int, 4> geometry() { return desktop_.screen_geometry(window_).value(); }

    // A point of the bar's free space, between the wordmark and the window buttons.
    std::pair<int, int> bar_point() {
        const auto g = geometry();
        return {g[0] + g[2] / 2, g[1] + 28};
    }

    // Moves the pointer about away from the bar, as a hand does after a click, and answers
    // whether the window stayed put all the while. A move left running would take the window
    // with the pointer at its first step.
    bool stays_while_the_pointer_moves(const std::array<int, 4>& where) {
        const auto [x, y] = bar_point();
        for (int step = 1; step <= 30; ++step) {
            desktop_.move_pointer(x + 100 + step * 7, y + 150 + step * 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            if (geometry() != where) return false;
        }
        return true;
    }

    Program program_;
    Desktop desktop_;
    Window window_ = 0;
};

TEST_F(ProgramTitleBar, AHeldPressMovesTheWindowAndATapLeavesItWhereItIs) {
    // Held: the window follows the pointer from the press, and stays where the release left it.
    const auto start = geometry();
    const auto [x, y] = bar_point();
    desktop_.move_pointer(x, y);
    XTestFakeButtonEvent(desktop_.display(), Button1, True, CurrentTime);
    XSync(desktop_.display(), False);
    int step = 0;
    ASSERT_TRUE(wait_until(
        [&] {
            ++step;
            desktop_.move_pointer(x + step % 40, y + step % 30);
            return geometry()[0] != start[0] || geometry()[1] != start[1];
        },
        30000, 50))
        << "a held press on the bar did not move the window\n"
        << program_.log();
    desktop_.move_pointer(x + 200, y + 120);
    const std::array<int, 4> moved{start[0] + 200, start[1] + 120, start[2], start[3]};
    EXPECT_TRUE(wait_until([&] { return geometry() == moved; }, 30000))
        << geometry()[0] << "," << geometry()[1];
    XTestFakeButtonEvent(desktop_.display(), Button1, False, CurrentTime);
    XSync(desktop_.display(), False);
    ASSERT_TRUE(wait_until([&] { return !desktop_.button_held(); }, 30000, 2));
    EXPECT_TRUE(stays_while_the_pointer_moves(geometry())) << "the move outlived the release";

    // Tapped: pressed and released at once, as a touchpad tap or a quick click is.
    for (int tap = 0; tap < 3; ++tap) {
        SCOPED_TRACE(tap);
        const auto before = geometry();
        const auto [bx, by] = bar_point();
        run_command("xdotool mousemove " + std::to_string(bx) + " " + std::to_string(by) +
                    " click 1");
        EXPECT_TRUE(stays_while_the_pointer_moves(before))
            << "the window followed the pointer after a tap, from " << before[0] << "," << before[1]
            << " to " << geometry()[0] << "," << geometry()[1];
        // A click after the tap lands where it is aimed, and moves nothing either.
        desktop_.move_pointer(bx, by);
        run_command("xdotool click 1");
        EXPECT_TRUE(stays_while_the_pointer_moves(before));
    }
}

TEST_F(ProgramTitleBar, ADoubleClickAtAnySpeedTogglesTheSize) {
    // Milliseconds between the two clicks, each pressed and released at once; the desktop takes
    // two clicks within kDoubleClickMs as one double click.
    const int screen_width = DisplayWidth(desktop_.display(), DefaultScreen(desktop_.display()));
    const int screen_height =
        DisplayHeight(desktop_.display(), DefaultScreen(desktop_.display()));
    const auto restored = geometry();
    ASSERT_LT(restored[2], screen_width);
    // Where the window stands when it is done: the window manager sizes and places it in steps,
    // and a double click aimed from a size without its place would miss the bar.
    const auto placed = [&](bool maximised) {
        const auto g = geometry();
        return maximised ? g[0] == 0 && g[2] == screen_width && g[1] + g[3] == screen_height
                         : g == restored;
    };
    for (int delay : {15, 60, 120, 250}) {
        SCOPED_TRACE(delay);
        for (bool maximise : {true, false}) {
            const auto [x, y] = bar_point();
            run_command("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                        " click --repeat 2 --delay " + std::to_string(delay) + " 1");
            EXPECT_TRUE(wait_until(
                [&] { return maximized(desktop_.display(), window_) == maximise; }, 30000))
                << (maximise ? "not maximised" : "not restored") << "\n"
                << program_.log();
            // Placed anew before the next double click aims at its bar.
            EXPECT_TRUE(wait_until([&] { return placed(maximise); }, 30000))
                << geometry()[0] << "," << geometry()[1] << " " << geometry()[2] << "x"
                << geometry()[3];
        }
    }
}

}  // namespace
}  // namespace tarn::testing
