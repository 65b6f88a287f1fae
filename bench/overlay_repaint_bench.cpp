// How much of the screen each frame of the region overlay repaints, seen from outside the program:
// the X server's damage reports of the overlay's window through a drag and the quick editor it
// opens. A frame that changes a selection's edge should repaint about that edge; one that repaints
// the whole monitor costs the web process and the program a full frame of pixels each time.
// Run under scripts/with-display (for the session bus); the bench makes its own display, one
// 1920 × 1080 monitor of it used.
//
// Figures, over the sessions (an update is one rectangle the server reports drawn):
//   updates during the drag / after the release   how many the window got, median per session
//   share of the monitor per update               the median area of one, and the largest
//   release -> first update                       when the window first changed after the release
// Arguments: sessions (5).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program_probes.h"
// Last: Xlib defines macros (Status, None) that clash with names of ours.
#include "two_monitor_display.h"
// After it, for the same reason.
#include <X11/extensions/Xdamage.h>

namespace {

using namespace tarn::testing;
using Clock = std::chrono::steady_clock;

constexpr double kMonitorPixels = 1920.0 * 1080.0;
constexpr const char* kOverlayTitle = "Region Selection";

struct Update {
    Clock::time_point at;
    double share;  // of the monitor's pixels
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The damage reports on `display` until `stop` is set, each with its time.
void collect(Display* display, int damage_event, const std::atomic<bool>& stop,
             std::vector<Update>& updates) {
    while (!stop) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != damage_event + XDamageNotify) continue;
            const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
            updates.push_back(
                {Clock::now(), notify.area.width * double(notify.area.height) / kMonitorPixels});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Reads the reports on `display` until none has come for `quiet`, or `limit` has passed.
bool wait_quiet(Display* display, std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
    const auto started = Clock::now();
    auto last = started;
    while (Clock::now() - last < quiet) {
        if (Clock::now() - started > limit) return false;
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            last = Clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const int sessions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    TwoMonitorDisplay screen;
    if (!screen.ok()) {
        std::fprintf(stderr, "no display of its own\n");
        return 1;
    }
    run_command("xrandr --delmonitor right >/dev/null 2>&1");
    Display* display = screen.display();
    int damage_event = 0, damage_error = 0;
    if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
        std::fprintf(stderr, "the display has no damage extension\n");
        return 1;
    }
    Desktop desktop;
    Program program;
    program.write_settings(R"({"launchAtStartup": false, "minimizeToTray": true})");
    program.start({"--startup"});
    if (!program.hotkeys_active()) {
        std::fprintf(stderr, "the program did not start\n%s", program.log().c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(4));

    std::vector<double> drag_frames, release_frames, shares, first_after_release;
    double largest = 0;
    for (int i = 0; i < sessions; ++i) {
        const size_t ready = program.log_count("phase=hover_active");
        desktop.move_pointer(600, 300);
        desktop.press_combination({XK_Control_L, XK_Shift_L, XK_a});
        Window overlay = 0;
        if (!wait_until([&] { return program.log_count("phase=hover_active") > ready; }, 10000) ||
            !wait_until([&] { return (overlay = desktop.find_mapped(kOverlayTitle)) != 0; },
                        10000)) {
            std::fprintf(stderr, "  session %d: the region hotkey opened no overlay\n", i + 1);
            continue;
        }
        const Damage damage = XDamageCreate(display, overlay, XDamageReportRawRectangles);
        XSync(display, False);
        // The drag starts once the page has taken over from the window's own picture and the
        // window is at rest.
        if (!wait_quiet(display, std::chrono::milliseconds(500), std::chrono::seconds(20)))
            std::fprintf(stderr, "  session %d: the overlay never came to rest\n", i + 1);
        std::vector<Update> updates;
        std::atomic<bool> stop{false};
        // The bench's connection reads the reports; the desktop's own one drags meanwhile.
        std::thread collector([&] { collect(display, damage_event, stop, updates); });
        desktop.drag(600, 300, 1001, 557);
        const auto released = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        stop = true;
        collector.join();
        XDamageDestroy(display, damage);
        XSync(display, False);
        int during = 0, after = 0;
        std::optional<double> first;
        for (const Update& u : updates) {
            const double at = std::chrono::duration<double, std::milli>(u.at - released).count();
            if (at < 0) {
                ++during;
            } else {
                ++after;
                if (!first) first = at;
            }
            shares.push_back(u.share);
            largest = std::max(largest, u.share);
        }
        drag_frames.push_back(during);
        release_frames.push_back(after);
        if (first) first_after_release.push_back(*first);
        wait_until(
            [&] {
                desktop.press_combination({XK_Escape});
                return wait_until([&] { return desktop.find_mapped(kOverlayTitle) == 0; }, 1500);
            },
            20000);
        // The cancel brings the main window back; to the tray with it, as at the start.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        if (Window main_window = desktop.find_mapped("Tarn Screenshot")) {
            desktop.request_close(main_window);
            wait_until([&] { return desktop.find_mapped("Tarn Screenshot") == 0; }, 5000);
        }
    }
    std::printf("\n  the region overlay's repaints, from the X server's damage reports (%zu sessions)\n",
                release_frames.size());
    std::printf("    updates during the drag (median)         %.0f\n", median(drag_frames));
    std::printf("    updates in 1 s after the release         %.0f\n", median(release_frames));
    std::printf("    release -> first update                  %.0f ms median\n",
                median(first_after_release));
    std::printf("    share of the monitor per update          %.0f %% median, %.0f %% at most\n",
                100 * median(shares), 100 * largest);
    if (getenv("TARN_BENCH_LOG")) std::fprintf(stderr, "%s", program.log().c_str());
    return 0;
}
