// Hotkey → every overlay mapped and showing its frozen picture, on two 1920 × 1080 monitors, for
// this program and, measured the same way in the same run, a peer's region overlay
// (`flameshot gui`). Run under scripts/with-display (for the session bus); the bench makes its
// own two-monitor display.
//
// Figures per round, from the trigger (the hotkey pressed through XTest, or the peer's command
// started):
//   mapped   every monitor covered by a newly mapped window
//   shown    the screen inside each covering window shows the frozen desktop in its colour order
//            (without a compositor, a window not yet painted still shows the old pixels, which
//            here are the frozen picture, so this can precede the overlay's own paint)
//   painted  the overlay's own drawing is on screen: the desktop in its colour order, dimmed
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "program_probes.h"
// Last: Xlib defines macros (Status, None) that clash with names of ours.
#include "two_monitor_display.h"

namespace {

using namespace tarn::testing;
using Clock = std::chrono::steady_clock;

struct Round {
    double mapped = -1, shown = -1, painted = -1;
};

bool covered(Display* display, int left) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
        found = a.x <= left && a.y <= 0 && a.x + a.width >= left + 1920 && a.y + a.height >= 1080;
    }
    if (children) XFree(children);
    return found;
}

// 0: not the desktop's order; 1: the desktop as it is; 2: the desktop dimmed.
int showing(Display* display, int left) {
    XImage* row =
        XGetImage(display, DefaultRootWindow(display), left, 900, 1920, 1, AllPlanes, ZPixmap);
    if (!row) return 0;
    int exact = 0, samples = 0;
    long previous_red = -1, first_red = -1;
    bool ordered = true;
    for (int x = 40; x < 1920; x += 40, ++samples) {
        const unsigned long p = XGetPixel(row, x, 0) & 0xFFFFFF;
        const auto want = TwoMonitorDisplay::pattern(left + x, 900);
        const long red = long((p >> 16) & 0xFF);
        // The pattern's red grows along the row; a dim may round neighbours to one value.
        if (red < previous_red) ordered = false;
        if (first_red < 0) first_red = red;
        previous_red = red;
        if (red == want[0] && long((p >> 8) & 0xFF) == want[1] && long(p & 0xFF) == want[2])
            ++exact;
    }
    XDestroyImage(row);
    if (!ordered || previous_red <= first_red) return 0;
    return exact == samples ? 1 : (exact == 0 ? 2 : 0);
}

double since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Round measure(Display* display, const std::function<void()>& trigger) {
    Round round;
    const auto start = Clock::now();
    trigger();
    while (since(start) < 10000 && round.painted < 0) {
        if (round.mapped < 0 && covered(display, 0) && covered(display, 1920))
            round.mapped = since(start);
        if (round.mapped >= 0) {
            const int a = showing(display, 0), b = showing(display, 1920);
            if (round.shown < 0 && a && b) round.shown = since(start);
            if (a == 2 && b == 2) round.painted = since(start);
        }
    }
    return round;
}

void close_and_settle(Display* display, Desktop& desktop) {
    wait_until(
        [&] {
            desktop.press_combination({XK_Escape});
            return wait_until([&] { return !covered(display, 0) && !covered(display, 1920); },
                              1500);
        },
        20000);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
}

void report(const char* who, std::vector<Round> rounds) {
    const auto column = [&](double Round::*field) {
        std::vector<double> values;
        for (const Round& r : rounds)
            if (r.*field >= 0) values.push_back(r.*field);
        std::sort(values.begin(), values.end());
        if (values.empty()) return std::string("      -");
        char text[96];
        std::snprintf(text, sizeof text, "%7.0f ms (min %4.0f, max %4.0f, n=%zu)",
                      values[values.size() / 2], values.front(), values.back(), values.size());
        return std::string(text);
    };
    std::printf("%-18s mapped %s | shown %s | painted %s\n", who, column(&Round::mapped).c_str(),
                column(&Round::shown).c_str(), column(&Round::painted).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // Windows come and go while they are looked at; a window gone meanwhile is no failure.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    TwoMonitorDisplay screen;
    if (!screen.ok()) {
        std::fprintf(stderr, "no two-monitor display\n");
        return 1;
    }
    Display* display = screen.display();
    Desktop desktop;
    std::printf("hotkey → overlays on two 1920x1080 monitors, median of %d rounds (load %s)\n",
                rounds, run_command("cut -d' ' -f1-3 /proc/loadavg").c_str());

    {
        Program program;
        program.write_settings(R"({"launchAtStartup": false, "minimizeToTray": true})");
        program.start({"--startup"});
        if (!wait_until([&] { return program.log_count("Active global shortcuts: ") > 0; },
                        30000)) {
            std::fprintf(stderr, "the program did not start\n%s", program.log().c_str());
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::vector<Round> results;
        for (int i = 0; i < rounds; ++i) {
            results.push_back(measure(display, [&] {
                desktop.press_combination({XK_Control_L, XK_Shift_L, XK_a});
            }));
            close_and_settle(display, desktop);
            // The cancel brings the main window back; to the tray with it, as at the start.
            Window main_window = 0;
            if (wait_until(
                    [&] { return (main_window = desktop.find_mapped("Tarn Screenshot")) != 0; },
                    5000)) {
                desktop.request_close(main_window);
                wait_until([&] { return desktop.find_mapped("Tarn Screenshot") == 0; }, 5000);
            }
        }
        report("tarn (ctrl+shift+a)", results);
        if (getenv("TARN_BENCH_LOG")) std::fprintf(stderr, "%s", program.log().c_str());
    }
    {
        // The peer's daemon runs first, as it would behind a hotkey.
        const std::string home = run_command("mktemp -d /tmp/tarn-peer-XXXXXX");
        const std::string env = "HOME=" + home.substr(0, home.size() - 1) + " ";
        const std::string daemon = run_command(env + "flameshot >/dev/null 2>&1 & echo $!");
        std::this_thread::sleep_for(std::chrono::seconds(3));
        std::vector<Round> results;
        for (int i = 0; i < rounds; ++i) {
            results.push_back(
                measure(display, [&] { run_command(env + "flameshot gui >/dev/null 2>&1 &"); }));
            close_and_settle(display, desktop);
        }
        report("flameshot gui", results);
        run_command("kill " + daemon);
    }
    return 0;
}
