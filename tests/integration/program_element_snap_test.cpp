// Snapping a region selection to what lies under the pointer, in the real program: a GTK window
// with known controls on the accessibility bus, the region hotkey, the pointer resting on a
// button, and the one click that takes it, read back from the clipboard and compared pixel for
// pixel with what the screen showed before the selection.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "accessible_fixture_layout.h"
#include "base/strict_png.h"
#include "platform/linux/spawned_helper.h"
#include "program_fixture.h"
#include "program_probes.h"
#include "x11_background.h"
#include "x11_fixture_windows.h"
// Last: Xlib defines macros (Status, None) that clash with names of ours.
#include "editor_window.h"
#include "highlight_outline.h"

namespace tarn::testing {
namespace {

using namespace std::chrono_literals;

// The screen's pixels in a box, as RGBA rows.
std::vector<uint8_t> screen_pixels(Display* display, const Box& box) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), box.x, box.y,
                              static_cast<unsigned>(box.width), static_cast<unsigned>(box.height),
                              AllPlanes, ZPixmap);
    std::vector<uint8_t> rgba;
    if (!image) return rgba;
    for (int y = 0; y < box.height; ++y) {
        for (int x = 0; x < box.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            rgba.insert(rgba.end(),
                        {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                         static_cast<uint8_t>(pixel), 255});
        }
    }
    XDestroyImage(image);
    return rgba;
}

// What the clipboard holds as a PNG, read strictly, or an error text.
Result<test::StrictPng> clipboard_png() {
    const std::string png =
        run_command("timeout 5 xclip -selection clipboard -t image/png -o 2>/dev/null");
    if (png.empty()) return fail("the clipboard holds no PNG");
    return test::read_png_strictly({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
}

Rgb desktop_pixel(unsigned x, unsigned y) {
    return {static_cast<uint8_t>(x * 3 + y), static_cast<uint8_t>(y * 5), static_cast<uint8_t>(x)};
}

struct Fixture {
    Box window;                 // as the window manager shows it, its frame included
    std::vector<Box> controls;  // Alpha, Beta, Gamma, Notes on the screen
};

struct Case {
    const char* name;
    bool detection;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << "detection " << c.name;
}

class ProgramElementSnap : public ::testing::TestWithParam<Case> {};

TEST_P(ProgramElementSnap, TheClickTakesWhatThePointerRestsOn) {
    const Case& c = GetParam();
    FixtureWindows windows;
    Display* display = windows.display();
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(windows.wait_for_window_manager());
    ASSERT_TRUE(set_background_pixels(display, windows.root(), 1920, 1080, desktop_pixel));

    // The pointer off the fixture before it maps: a button that maps under the pointer lights
    // up, and its repaint once the pointer has left can come after the picture taken below, as
    // an earlier test may have left the pointer right where this test's Beta appears.
    XTestFakeMotionEvent(display, -1, 1700, 900, CurrentTime);
    XSync(display, False);
    platform::linux_desktop::SpawnedHelper app(TARN_FIXTURE_PATH, {"--x", "200", "--y", "150"});
    ASSERT_TRUE(app.start().ok());
    auto line = app.read_line(std::chrono::steady_clock::now() + 20s);
    ASSERT_TRUE(line.ok() && line->has_value() && (*line)->rfind("ready ", 0) == 0);
    const Window fixture_window = std::stoul((*line)->substr(6));
    const auto [client_x, client_y] = windows.client_origin(fixture_window);
    const auto extents = windows.longs(fixture_window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    ASSERT_EQ(extents.size(), 4u);
    const auto layout = fixture_layout(0);
    Fixture fixture{
        {client_x - static_cast<int>(extents[0]), client_y - static_cast<int>(extents[2]),
         layout.width + static_cast<int>(extents[0] + extents[1]),
         layout.height + static_cast<int>(extents[2] + extents[3])},
        {}};
    for (const auto& control : layout.controls) {
        fixture.controls.push_back(
            {client_x + control.x, client_y + control.y, control.width, control.height});
    }
    const Box& alpha = fixture.controls[0];
    const Box& beta = fixture.controls[1];

    Program program;
    program.write_settings(std::string(R"({"launchAtStartup": false, "minimizeToTray": true,)") +
                           R"( "autoSave": false, "windowsElementDetectionEnabled": )" +
                           (c.detection ? "true" : "false") + "}");
    program.start({"--startup"});
    ASSERT_TRUE(program.hotkeys_active()) << program.log();
    Desktop desktop;

    // The pointer on the desktop, off every control, and the fixture focused, as the frozen
    // picture will hold them.
    desktop.move_pointer(1700, 900);
    windows.activate(fixture_window);
    ASSERT_TRUE(wait_until([&] { return desktop.active_window() == fixture_window; }));
    const Box taken = c.detection ? beta : fixture.window;
    std::vector<uint8_t> before;
    ASSERT_TRUE(wait_until([&] {
        before = screen_pixels(display, taken);
        return !before.empty() && before == screen_pixels(display, taken);
    }));

    desktop.press_combination({XK_Control_L, XK_Shift_L, XK_a});
    // Up once it shows the frozen screen dimmed; it takes input once its page has reported ready.
    ASSERT_TRUE(wait_until([&] { return screen_pixels(display, taken) != before; }, 30000))
        << program.log();
    ASSERT_TRUE(wait_until(
        [&] { return program.log_count("[selector/session 1] every overlay is ready") > 0; },
        30000))
        << program.log();

    // The pointer rests on one button, then on the next: the highlight follows it.
    desktop.move_pointer(alpha.x + alpha.width / 2, alpha.y + alpha.height / 2);
    if (c.detection) {
        EXPECT_TRUE(wait_until([&] { return outlined(display, alpha); })) << program.log();
    }
    desktop.move_pointer(beta.x + beta.width / 2, beta.y + beta.height / 2);
    if (c.detection) {
        EXPECT_TRUE(wait_until([&] { return outlined(display, beta); }, 30000)) << program.log();
        EXPECT_TRUE(wait_until([&] { return unmarked(display, alpha); }, 30000));
    }
    for (const Box& control : fixture.controls) {
        if (!c.detection || &control != &beta) {
            EXPECT_TRUE(unmarked(display, control));
        }
    }

    // A click without a drag: the quick editor opens over what it took, and Ctrl+C puts that on
    // the clipboard. The clipboard holds other content first, so what is read is the copy's own;
    // the keys are pressed again until the editor, which shows no sign of being up, takes them.
    ASSERT_NE(put_other_on_clipboard(display), 0u);
    ASSERT_FALSE(clipboard_png());
    XTestFakeButtonEvent(display, Button1, True, CurrentTime);
    XSync(display, False);
    XTestFakeButtonEvent(display, Button1, False, CurrentTime);
    XSync(display, False);
    if (!c.detection) {
        EXPECT_TRUE(wait_until([&] {
            return program.log_count("get_window_at_point called with") == 1;
        })) << program.log();
    }
    // A Ctrl+C before the editor listens is the web view's own copy, which offers no picture.
    const auto offers_png = [] {
        return run_command("timeout 5 xclip -selection clipboard -t TARGETS -o 2>/dev/null")
                   .find("image/png") != std::string::npos;
    };
    ASSERT_TRUE(wait_until([&] {
        press_keys(display, {XK_Control_L, XK_c});
        return wait_until(offers_png, 1000, 100);
    })) << program.log();
    // A press repeated while the first copy was on its way offers anew, and a read between two
    // offers finds none; what must come is the picture.
    auto copied = clipboard_png();
    ASSERT_TRUE(wait_until([&] { return (copied = clipboard_png()).ok(); }, 30000))
        << copied.error() << "\n"
        << program.log();
    EXPECT_EQ(copied->image.width, static_cast<uint32_t>(taken.width));
    EXPECT_EQ(copied->image.height, static_cast<uint32_t>(taken.height));
    EXPECT_TRUE(copied->image.rgba == before);

    // The main window's library keeps the same picture.
    ASSERT_TRUE(wait_until([&] { return library_entries(program) == 1; })) << program.log();
    const auto width = static_cast<unsigned>(taken.width);
    const auto shown_before = [&](unsigned x, unsigned y) {
        const uint8_t* p = before.data() + (size_t{y} * width + x) * 4;
        return std::array<uint8_t, 3>{p[0], p[1], p[2]};
    };
    std::string mismatch;
    EXPECT_TRUE(wait_until([&] {
        mismatch =
            first_entry_mismatch(program, shown_before, width, static_cast<unsigned>(taken.height));
        return mismatch.empty();
    })) << mismatch;
}

INSTANTIATE_TEST_SUITE_P(Detection, ProgramElementSnap,
                         ::testing::Values(Case{"On", true}, Case{"Off", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn::testing
