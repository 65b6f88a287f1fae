// The native region selector on a real X server: from the request to the selector mapped over
// the dimmed frozen screen (and holding keyboard and pointer), and from a pointer move to the
// outline drawn again, with the window manager's windows looked up for real.
//
// Two 1920x1080 monitors side by side, with a window manager:
//   Xvfb :77 -screen 0 3840x1080x24 -nolisten tcp & DISPLAY=:77 openbox &
//   DISPLAY=:77 xrandr --setmonitor left 1920/508x1080/286+0+0 screen
//   DISPLAY=:77 xrandr --setmonitor right 1920/508x1080/286+1920+0 none
//   DISPLAY=:77 bench/bench_native_selector
// Any other display works too; the figures then name its size.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "element_detection/native_selector.h"
#include "element_detection/selector_drawing.h"
#include "element_detection/selector_picture.h"
#include "element_detection/selector_state.h"
#include "element_detection/window_candidate.h"
#include "platform/x11/x11_screen.h"
#include "platform/x11/x11_selector_window.h"
#include "platform/x11/x11_window_lookup.h"
// Last: Xlib defines macros (Status, None) that clash with names of ours.
#include "x11_background.h"
#include "x11_fixture_windows.h"

namespace {

using namespace tarn;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double median() {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0 : values[values.size() / 2];
    }
    double worst() { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

}  // namespace

int main() {
    const char* display_name = std::getenv("DISPLAY");
    if (display_name == nullptr || *display_name == '\0') {
        std::printf("bench_native_selector: DISPLAY is not set; skipped\n");
        return 0;
    }
    testing::FixtureWindows fixtures;
    if (!fixtures.display() || !fixtures.wait_for_window_manager()) {
        std::printf("bench_native_selector: needs a display with a window manager; skipped\n");
        return 0;
    }
    Display* display = fixtures.display();
    const unsigned width = static_cast<unsigned>(DisplayWidth(display, DefaultScreen(display)));
    const unsigned height = static_cast<unsigned>(DisplayHeight(display, DefaultScreen(display)));
    testing::set_background_pixels(display, DefaultRootWindow(display), width, height,
                                   [](unsigned x, unsigned y) -> testing::Rgb {
                                       return {static_cast<uint8_t>(x ^ y),
                                               static_cast<uint8_t>(x / 7),
                                               static_cast<uint8_t>(y / 3)};
                                   });
    // Two windows to move between, one on each half of the screen.
    const unsigned half = width / 2;
    fixtures.create({.title = "Left document",
                     .colour = {230, 230, 220},
                     .x = 100,
                     .y = 120,
                     .width = 800,
                     .height = 600,
                     .pid = 4001});
    fixtures.create({.title = "Right document",
                     .colour = {40, 60, 90},
                     .x = static_cast<int>(half) + 100,
                     .y = 150,
                     .width = 900,
                     .height = 700,
                     .pid = 4002});

    platform::x11::X11Screen screen;
    platform::x11::X11WindowLookup windows;
    // The window manager's windows alone: what element detection adds is its own figure.
    element_detection::DetectedCandidates candidates(windows, {}, {});
    base::SystemClock clock;
    auto monitors = screen.monitors();
    std::printf("screen %ux%u, %zu monitor(s)\n", width, height, monitors ? monitors->size() : 0);

    // Request to mapped: freeze, dim, window made, picture uploaded, mapped and grabbed.
    Figures opened, frozen_at, dimmed_at;
    constexpr int kOpens = 15;
    for (int i = 0; i < kOpens; ++i) {
        std::atomic<bool> stop{true};
        const auto started = Clock::now();
        std::optional<Clock::time_point> mapped;
        const element_detection::NativeSelectorDeps deps{
            screen,
            [&](const platform::SelectorWindowSpec& spec) {
                auto window = platform::x11::open_x11_selector_window(spec);
                // A round trip: the server has drawn everything asked for.
                if (window) (void)(*window)->pointer();
                mapped = Clock::now();
                return window;
            },
            candidates,
            clock,
            {}};
        auto selection = element_detection::run_native_selector(deps, stop);
        if (!selection || !mapped) {
            std::printf("the selector did not open: %s\n",
                        selection ? "no window" : selection.error().c_str());
            return 1;
        }
        opened.add(ms(*mapped - started));
        // The same steps alone, for the split.
        const auto t0 = Clock::now();
        auto area = element_detection::virtual_screen_bounds(*screen.monitors());
        auto picture = screen.copy_rect(*area);
        const auto t1 = Clock::now();
        auto dimmed = element_detection::dim_picture(*picture);
        const auto t2 = Clock::now();
        frozen_at.add(ms(t1 - t0));
        dimmed_at.add(ms(t2 - t1));
    }
    std::printf(
        "request -> selector mapped over the dimmed frozen screen (%d runs): median %.1f ms, "
        "worst %.1f ms (of which freeze %.1f ms, dim %.1f ms)\n",
        kOpens, opened.median(), opened.worst(), frozen_at.median(), dimmed_at.median());

    // Pointer moves on an open selector.
    auto area = element_detection::virtual_screen_bounds(*screen.monitors());
    auto picture = screen.copy_rect(*area);
    const auto dimmed = element_detection::dim_picture(*picture);
    std::atomic<bool> stop{false};
    element_detection::NativeSelectorState state(*area);
    auto window =
        platform::x11::open_x11_selector_window({*area, dimmed, selector_drawing(state), stop});
    if (!window) {
        std::printf("the selector did not open: %s\n", window.error().c_str());
        return 1;
    }
    const element_detection::SelectorDeps deps{candidates, clock, {}};
    const auto move = [&](int64_t x, int64_t y) {
        const auto started = Clock::now();
        if (element_detection::apply_selector_input(
                state, {platform::SelectorInput::Kind::pointer_moved, x, y}, deps)) {
            (*window)->draw(selector_drawing(state));
        }
        (void)(*window)->pointer();
        return ms(Clock::now() - started);
    };
    Figures across, within, dragging;
    constexpr int kMoves = 60;
    for (int i = 0; i < kMoves; ++i) across.add(move(i % 2 ? 500 : half + 500, 400));
    for (int i = 0; i < kMoves; ++i) within.add(move(half + 500 + i % 2 * 20, 420));
    (void)element_detection::apply_selector_input(
        state, {platform::SelectorInput::Kind::left_pressed, 50, 50}, deps);
    for (int i = 0; i < kMoves; ++i) dragging.add(move(200 + i * 40, 100 + i * 15));
    std::printf(
        "pointer move -> outline redrawn (%d moves each): onto another window median %.2f ms "
        "worst %.2f ms; within one window (lookup only) median %.2f ms; while dragging median "
        "%.2f ms worst %.2f ms\n",
        kMoves, across.median(), across.worst(), within.median(), dragging.median(),
        dragging.worst());
    return 0;
}
