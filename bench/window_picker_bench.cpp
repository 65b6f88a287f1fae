// The window picker of the real program with 40 other windows open: from the window hotkey to
// the dialog on the screen, to its list in the page and to the last of its 36 previews.
// Run under scripts/with-display: build/bench/bench_window_picker [tries]
//
// The dialog counts as shown once its dark backdrop covers the main window's left margin. The
// list counts as in the page when the first preview capture starts: the picker asks for the
// previews the moment the list arrives, and each capture's line tells how long it took.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "program_fixture.h"
// Last: Xlib defines macros (Status, None) that clash with names of ours.
#include "x11_fixture_windows.h"

namespace {

using tarn::testing::Colour;
using tarn::testing::Desktop;
using tarn::testing::FixtureWindows;
using tarn::testing::Program;
using tarn::testing::wait_until;
using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "Tarn Screenshot";
constexpr int kWindows = 40;
constexpr size_t kPreviews = 36;

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The sum of the red, green and blue of a point near the window's left edge, where the picker's
// dark backdrop covers the page, or -1.
int margin_brightness(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return -1;
    XImage* image = XGetImage(display, window, 12, attributes.height / 2, 1, 1, AllPlanes, ZPixmap);
    if (!image) return -1;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF));
}

// The totals of the window captures' timing lines in the log, in order.
std::vector<double> capture_totals(const std::string& log) {
    static const std::regex line(R"(\[capture/window\] encode_png=\d+ms total=(\d+)ms)");
    std::vector<double> totals;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
         ++it) {
        totals.push_back(std::stod((*it)[1]));
    }
    return totals;
}

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int tries = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // A window that goes away while the desktop is walked is no reason to stop.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Program program;
    Desktop desktop;
    FixtureWindows windows;
    if (!desktop.display() || !windows.wait_for_window_manager()) {
        std::fprintf(stderr, "no display or window manager: run under scripts/with-display\n");
        return 1;
    }
    for (int i = 0; i < kWindows; ++i) {
        windows.create({.title = "window " + std::to_string(i + 1),
                        .colour = Colour{static_cast<uint8_t>(40 + i * 5),
                                         static_cast<uint8_t>(200 - i * 3), 0x60},
                        .x = 20 + (i % 8) * 150,
                        .y = 20 + (i / 8) * 120,
                        .width = 320,
                        .height = 240});
    }
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    program.start();
    Window main_window = 0;
    if (!program.hotkeys_active() ||
        !wait_until([&] { return (main_window = desktop.find_mapped(kTitle)) != 0; })) {
        std::fprintf(stderr, "the program did not start:\n%s\n", program.log().c_str());
        return 1;
    }

    std::vector<double> shown, listed, previewed;
    for (int t = 0; t < tries; ++t) {
        const size_t before = capture_totals(program.log()).size();
        const int page = margin_brightness(desktop.display(), main_window);
        // The backdrop lets less than a fifth of the page through.
        const auto backdrop_shown = [&] {
            const int now = margin_brightness(desktop.display(), main_window);
            return now >= 0 && now < page / 2;
        };
        const auto pressed = Clock::now();
        desktop.press_combination({XK_Control_L, XK_Shift_L, XK_w});
        std::optional<Clock::time_point> dialog, first_line, last_line;
        double first_total = 0;
        const bool done = wait_until(
            [&] {
                const auto now = Clock::now();
                if (!dialog && backdrop_shown()) dialog = now;
                const auto totals = capture_totals(program.log());
                if (!first_line && totals.size() > before) {
                    first_line = now;
                    first_total = totals[before];
                }
                if (!last_line && totals.size() >= before + kPreviews) last_line = now;
                return dialog && last_line;
            },
            60000, 2);
        if (!done) {
            const std::string log = program.log();
            std::fprintf(stderr, "try %d: the picker did not finish: dialog %s, %zu previews\n%s\n",
                         t + 1, dialog ? "shown" : "not shown", capture_totals(log).size() - before,
                         log.substr(log.size() > 3000 ? log.size() - 3000 : 0).c_str());
            return 1;
        }
        shown.push_back(ms_between(pressed, *dialog));
        listed.push_back(ms_between(pressed, *first_line) - first_total);
        previewed.push_back(ms_between(pressed, *last_line));
        std::printf("try %d: dialog shown %.0f ms, list in the page %.0f ms, 36 previews %.0f ms\n",
                    t + 1, shown.back(), listed.back(), previewed.back());
        desktop.press_combination({XK_Escape});
        wait_until([&] { return margin_brightness(desktop.display(), main_window) >= page - 10; },
                   30000);
    }
    std::printf(
        "[figure] window picker, %d windows, median of %d: dialog shown %.0f ms, list in the page "
        "%.0f ms, %zu previews %.0f ms\n",
        kWindows, tries, median(shown), median(listed), kPreviews, median(previewed));
    return 0;
}
