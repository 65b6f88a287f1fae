// The region overlay keeps the user's input: a window of another program beneath it hears none
// of the clicks made over it, however fast they follow a pointer move.
#include <gtest/gtest.h>

#include <string>

#include "program_fixture.h"
#include "region_probes.h"

namespace tarn::testing {
namespace {

// A plain window over the whole screen that counts the button presses it receives.
class ClickCounter {
  public:
    ClickCounter() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        const int screen = DefaultScreen(display_);
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0,
                                      DisplayWidth(display_, screen),
                                      DisplayHeight(display_, screen), 0, 0, 0x406080);
        XStoreName(display_, window_, "Click counter");
        XSelectInput(display_, window_, ButtonPressMask | ExposureMask);
        XMapRaised(display_, window_);
        XSync(display_, False);
    }
    ~ClickCounter() {
        if (display_) XCloseDisplay(display_);
    }
    bool ok() const { return display_ && window_; }
    bool mapped() {
        XWindowAttributes attributes;
        return XGetWindowAttributes(display_, window_, &attributes) &&
               attributes.map_state == IsViewable;
    }
    // Presses received so far.
    int presses() {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == ButtonPress) ++presses_;
        }
        return presses_;
    }

  private:
    Display* display_;
    Window window_ = 0;
    int presses_ = 0;
};

void click(Display* display, unsigned button) {
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
}

struct Case {
    const char* name;
    bool detection;
};

class ProgramOverlayInput : public ::testing::TestWithParam<Case> {};

TEST_P(ProgramOverlayInput, NoClickPassesThroughTheOverlayWhileThePointerMoves) {
    const Case& c = GetParam();
    ClickCounter beneath;
    ASSERT_TRUE(beneath.ok());
    ASSERT_TRUE(wait_until([&] { return beneath.mapped(); }));

    Program program;
    program.write_settings(std::string(R"({"launchAtStartup": false, "minimizeToTray": true,)") +
                           R"( "autoSave": false, "windowsElementDetectionEnabled": )" +
                           (c.detection ? "true" : "false") + "}");
    program.start({"--startup"});
    ASSERT_TRUE(program.hotkeys_active()) << program.log();
    Desktop desktop;
    Display* display = desktop.display();
    desktop.move_pointer(300, 300);
    desktop.press_combination({XK_Control_L, XK_Shift_L, XK_a});
    ASSERT_TRUE(wait_until(
        [&] { return program.log_count("[selector/session 1] every overlay is ready") > 0; },
        30000))
        << program.log();
    const int before = beneath.presses();

    // A hover storm: each move starts a search, and a wheel turn follows at once.
    for (int i = 0; i < 40; ++i) {
        desktop.move_pointer(300 + 17 * i, 300 + 11 * i);
        click(display, i % 2 ? Button4 : Button5);
    }
    // A click storm: left clicks right after moves; the first takes the window beneath as the
    // selection, and the quick editor that opens over it takes the rest.
    for (int i = 0; i < 10; ++i) {
        desktop.move_pointer(900 + 23 * i, 500 + 7 * i);
        click(display, Button1);
    }
    // Every press has reached the server's windows once this round trip returns.
    XSync(display, False);
    EXPECT_EQ(beneath.presses() - before, 0) << program.log();
}

// The overlay shows the frozen screen as soon as it maps, while its page is still learning its
// place: a click made the moment it shows is taken, in every session.
TEST(ProgramOverlayInput, AClickTheMomentTheOverlayShowsIsTaken) {
    Program program;
    program.write_settings(
        R"({"launchAtStartup": false, "minimizeToTray": true, "autoSave": false,)"
        R"( "windowsElementDetectionEnabled": false})");
    program.start({"--startup"});
    ASSERT_TRUE(program.hotkeys_active()) << program.log();
    Desktop desktop;
    Display* display = desktop.display();
    desktop.move_pointer(640, 400);
    for (int session = 1; session <= 3; ++session) {
        SCOPED_TRACE("session " + std::to_string(session));
        ASSERT_TRUE(wait_until([&] { return overlays(display).empty(); }, 30000));
        desktop.press_combination({XK_Control_L, XK_Shift_L, XK_a});
        ASSERT_TRUE(wait_until([&] { return !overlays(display).empty(); }, 30000, 2))
            << program.log();
        click(display, Button1);
        EXPECT_TRUE(wait_until(
            [&] {
                return program.log_count("get_window_at_point called with x=640, y=400") ==
                       static_cast<size_t>(session);
            },
            30000))
            << program.log();
        desktop.press_combination({XK_Escape});
    }
}

INSTANTIATE_TEST_SUITE_P(Detection, ProgramOverlayInput,
                         ::testing::Values(Case{"On", true}, Case{"Off", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn::testing
