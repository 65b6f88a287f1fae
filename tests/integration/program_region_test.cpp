// A region selection as a user starts one with the real program on two monitors: the hotkey puts
// one overlay exactly on each monitor, over its frozen picture, and Escape ends it without a
// trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "program_probes.h"
#include "region_probes.h"
#include "strict_bmp.h"
// Last: Xlib defines macros (Status, None) that clash with names of ours.
#include "two_monitor_display.h"

namespace tarn::testing {
namespace {

namespace fs = std::filesystem;

// How long a step may take before the test calls it lost: room for a machine whose every core is
// taken three times over. Each wait ends as soon as its condition holds.
constexpr int kGuard = 60000;

using Geometry = OverlayGeometry;

// A dock along the top of the left monitor that claims its strip of the work area.
Window make_panel(Display* display) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x203040;
    const Window panel =
        XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1920, 40, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWBackPixel, &attributes);
    const Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
    const long strut[12] = {0, 0, 40, 0, 0, 0, 0, 0, 0, 1919, 0, 0};
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(strut),
                    12);
    XMapWindow(display, panel);
    XSync(display, False);
    return panel;
}

// True when the overlay shows `frozen` as the page shows it, dimmed or not: along a row of the
// monitor the shown colours keep the frozen picture's order on every channel (equal where it is
// equal), and the row's ends differ as the picture's do, which neither a blank nor a half-painted
// window does.
bool shows(Display* display, int left, const overlay::testing::ReadBmp& frozen) {
    const int y = 900;
    XImage* row =
        XGetImage(display, DefaultRootWindow(display), left, y, 1920, 1, AllPlanes, ZPixmap);
    if (!row) return false;
    const auto shown = [&](int x, int channel) {
        return int((XGetPixel(row, x, 0) >> (16 - 8 * channel)) & 0xFF);
    };
    const auto held = [&](int x, int channel) {
        return int(frozen.rgba[(static_cast<size_t>(y) * frozen.width + x) * 4 + channel]);
    };
    bool ok = shown(1880, 0) > shown(40, 0) && held(1880, 0) > held(40, 0);
    for (int x = 80; x < 1920 && ok; x += 40) {
        for (int channel = 0; channel < 3 && ok; ++channel) {
            const int want = held(x, channel) - held(x - 40, channel);
            const int got = shown(x, channel) - shown(x - 40, channel);
            ok = want > 0 ? got >= 0 : (want < 0 ? got <= 0 : got == 0);
        }
    }
    XDestroyImage(row);
    return ok;
}

// The whole screen once two looks a tenth of a second apart agree: the window manager takes a
// closed window's frame away a moment after the window itself.
XImage* settled_desktop(Display* display) {
    const auto look = [&] {
        return XGetImage(display, DefaultRootWindow(display), 0, 0, TwoMonitorDisplay::kWidth,
                         TwoMonitorDisplay::kHeight, AllPlanes, ZPixmap);
    };
    XImage* last = look();
    for (int i = 0; last && i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        XImage* next = look();
        if (!next) break;
        const bool same = std::memcmp(last->data, next->data,
                                      static_cast<size_t>(last->bytes_per_line) * last->height) == 0;
        XDestroyImage(last);
        last = next;
        if (same) break;
    }
    return last;
}

TEST(ProgramRegion, TheHotkeyFreezesEachMonitorUnderItsOverlayAndEscapeLeavesNothing) {
    TwoMonitorDisplay screen;
    ASSERT_TRUE(screen.ok()) << "no two-monitor display";
    Display* display = screen.display();
    const Window panel = make_panel(display);

    Program program;
    // In the tray from the start, so the frozen pictures hold the desktop alone.
    program.write_settings(R"({"launchAtStartup": false, "minimizeToTray": true})");
    program.start({"--startup"});
    ASSERT_TRUE(program.hotkeys_active()) << program.log();
    Desktop desktop;

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("session " + std::to_string(round));
        // The desktop as it is: the pattern with the panel on it.
        XImage* desk = settled_desktop(display);
        ASSERT_NE(desk, nullptr);
        std::vector<std::pair<Window, Geometry>> shown;
        ASSERT_TRUE(wait_until(
            [&] {
                desktop.press_combination({XK_Control_L, XK_Shift_L, XK_a});
                return wait_until([&] { return (shown = overlays(display)).size() == 2; }, 3000);
            },
            2 * kGuard))
            << program.log();
        // Exactly on each monitor, the panel's strip included, and out of the window manager's
        // hands; mapped after the panel, so above it.
        std::vector<Geometry> places;
        for (const auto& [window, place] : shown) places.push_back(place);
        std::sort(places.begin(), places.end(),
                  [](const Geometry& a, const Geometry& b) { return a.x < b.x; });
        EXPECT_EQ(places,
                  (std::vector<Geometry>{{0, 0, 1920, 1080, true}, {1920, 0, 1920, 1080, true}}));

        // One picture file per monitor, private, holding exactly what the monitor showed.
        std::vector<std::string> files;
        // Whole: a picture still being written is a hidden part beside them.
        ASSERT_TRUE(wait_until(
            [&] {
                files = capture_files(program);
                return files.size() == 2 && std::none_of(files.begin(), files.end(),
                                                         [](const std::string& name) {
                                                             return name.starts_with(".");
                                                         });
            },
            kGuard));
        for (const std::string& name : files) {
            const fs::path path = program.root() / "run/tarn-screenshot-captures" / name;
            EXPECT_EQ(fs::status(path).permissions(),
                      fs::perms::owner_read | fs::perms::owner_write);
            std::ifstream in(path, std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
            auto frozen = overlay::testing::read_bmp_strictly(bytes);
            ASSERT_TRUE(frozen.ok()) << name << ": " << frozen.error();
            const int left = name.find("overlay-1.bmp") != std::string::npos ? 1920 : 0;
            ASSERT_EQ(frozen->width, 1920u);
            ASSERT_EQ(frozen->height, 1080u);
            for (int y = 0; y < 1080; ++y) {
                for (int x = 0; x < 1920; ++x) {
                    const uint8_t* p =
                        frozen->rgba.data() + (static_cast<size_t>(y) * 1920 + x) * 4;
                    const unsigned long want = XGetPixel(desk, left + x, y) & 0xFFFFFF;
                    ASSERT_EQ((static_cast<unsigned long>(p[0]) << 16) |
                                  (static_cast<unsigned long>(p[1]) << 8) | p[2],
                              want)
                        << name << " differs at " << x << ", " << y << "\n"
                        << program.log();
                }
            }
            EXPECT_TRUE(wait_until([&] { return shows(display, left, *frozen); }, kGuard))
                << name << " is not shown";
        }

        XDestroyImage(desk);
        desktop.press_combination({XK_Escape});
        EXPECT_TRUE(wait_until([&] { return overlays(display).empty(); }, kGuard))
            << "the overlays stayed\n"
            << program.log();
        EXPECT_TRUE(wait_until([&] { return capture_files(program).empty(); }, kGuard))
            << "files left behind";
        // The cancel brings the main window back; to the tray with it, so the next session's
        // pictures again hold the desktop alone.
        Window main_window = 0;
        ASSERT_TRUE(wait_until([&] {
            return (main_window = desktop.find_mapped("Tarn Screenshot")) != 0;
        })) << "the main window stayed away\n"
            << program.log();
        ASSERT_TRUE(desktop.close_once_restored(main_window));
        ASSERT_TRUE(wait_until([&] { return desktop.find_mapped("Tarn Screenshot") == 0; }));
    }
    XDestroyWindow(display, panel);
    program.stop();
    EXPECT_EQ(program.log_count("failed"), 0u) << program.log();
}

}  // namespace
}  // namespace tarn::testing
