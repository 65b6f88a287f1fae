// Pointer move onto a button → the overlay's highlight drawn around it, in the real program with
// element detection on, over the accessible test window. Run under scripts/with-display:
//   scripts/with-display build/bench/bench_element_highlight [MOVES]
// Each move goes from one button's centre to the next one's (Alpha, Beta, Gamma in turn); the
// figure is the time from the move, made through XTest, until the screen shows the outline on
// every side of the button under the pointer, and until it first leaves the button before (the
// highlight glides between places). Prints p50, p95 and the slowest of the moves for both.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "accessible_fixture_layout.h"
#include "platform/linux/spawned_helper.h"
#include "program_fixture.h"
#include "program_probes.h"
#include "x11_fixture_windows.h"
// Last: Xlib defines macros (Status, None) that clash with names of ours.
#include "highlight_outline.h"

namespace {

using namespace tarn::testing;
using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    const int moves = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    FixtureWindows windows;
    Display* display = windows.display();
    if (!display || !windows.wait_for_window_manager()) {
        std::fprintf(stderr, "no display with a window manager\n");
        return 1;
    }
    tarn::platform::linux_desktop::SpawnedHelper app(TARN_FIXTURE_PATH,
                                                     {"--x", "200", "--y", "150"});
    if (!app.start().ok()) {
        std::fprintf(stderr, "the test window did not start\n");
        return 1;
    }
    auto line = app.read_line(Clock::now() + std::chrono::seconds(20));
    if (!line.ok() || !line->has_value() || (*line)->rfind("ready ", 0) != 0) {
        std::fprintf(stderr, "the test window did not come up\n");
        return 1;
    }
    const Window fixture_window = std::stoul((*line)->substr(6));
    const auto [client_x, client_y] = windows.client_origin(fixture_window);
    std::vector<Box> buttons;
    for (const auto& control : fixture_layout(0).controls) {
        if (!control.text_area) {
            buttons.push_back(
                {client_x + control.x, client_y + control.y, control.width, control.height});
        }
    }

    Program program;
    program.write_settings(R"({"launchAtStartup": false, "minimizeToTray": true,)"
                           R"( "autoSave": false, "windowsElementDetectionEnabled": true})");
    program.start({"--startup"});
    if (!wait_until([&] { return program.log_count("Active global shortcuts: ") > 0; }, 30000)) {
        std::fprintf(stderr, "the program did not start\n%s", program.log().c_str());
        return 1;
    }
    Desktop desktop;
    desktop.move_pointer(1700, 900);
    windows.activate(fixture_window);
    wait_until([&] { return desktop.active_window() == fixture_window; });
    desktop.press_combination({XK_Control_L, XK_Shift_L, XK_a});
    if (!wait_until(
            [&] { return program.log_count("[selector/session 1] every overlay is ready") > 0; },
            20000)) {
        std::fprintf(stderr, "the overlay did not come up\n%s", program.log().c_str());
        return 1;
    }
    // The first search also connects the helper to the bus; it is no move of the figure.
    desktop.move_pointer(buttons[0].x + buttons[0].width / 2, buttons[0].y + buttons[0].height / 2);
    if (!wait_until([&] { return outlined(display, buttons[0]); }, 20000)) {
        std::fprintf(stderr, "no highlight on the first button\n%s", program.log().c_str());
        return 1;
    }

    // The highlight glides to its new place (a 0.15 s ease): the first figure is the time until
    // it leaves the button before, the second until it stands around the new one.
    std::vector<double> left_times;
    std::vector<double> times;
    int missed = 0;
    for (int i = 1; i <= moves; ++i) {
        const Box& before = buttons[static_cast<size_t>(i - 1) % buttons.size()];
        const Box& button = buttons[static_cast<size_t>(i) % buttons.size()];
        const auto start = Clock::now();
        desktop.move_pointer(button.x + button.width / 2, button.y + button.height / 2);
        if (wait_until([&] { return !outlined(display, before); }, 5000, 1)) {
            left_times.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        if (!wait_until([&] { return outlined(display, button); }, 5000, 1)) {
            ++missed;
            continue;
        }
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::printf("pointer move onto a button → highlight, %d moves (load %s)\n", moves,
                run_command("cut -d' ' -f1-3 /proc/loadavg | tr -d '\\n'").c_str());
    if (times.empty() || left_times.empty()) {
        std::printf("  no move was highlighted within 5 s\n");
        return 1;
    }
    std::printf("  starts to move:        p50 %.1f ms   p95 %.1f ms   slowest %.1f ms\n",
                percentile(left_times, 0.5), percentile(left_times, 0.95),
                *std::max_element(left_times.begin(), left_times.end()));
    std::printf("  drawn around the button: p50 %.1f ms   p95 %.1f ms   slowest %.1f ms",
                percentile(times, 0.5), percentile(times, 0.95),
                *std::max_element(times.begin(), times.end()));
    if (missed > 0) std::printf("   (%d moves not highlighted within 5 s)", missed);
    std::printf("\n");
    // The same as rows of the program's figures (no peer has this highlight).
    for (const auto& [name, share] : {std::pair{"p50", 0.5}, std::pair{"p95", 0.95}}) {
        const std::string figure = std::string("pointer on a button -> highlight, ") + name;
        std::printf("  %-44s %7.0f ms %10s %8s   %s\n", figure.c_str(), percentile(times, share),
                    "-", "-", share > 0.9 ? "<= 100 ms" : "");
    }
    desktop.press_combination({XK_Escape});
    return 0;
}
