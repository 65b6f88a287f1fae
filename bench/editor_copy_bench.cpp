// Ctrl+C in the real program's editor with an arrow drawn on a capture of the whole screen:
// the time until the clipboard has a new owner, and until a pasting program has the PNG. Run
// through bench/editor-copy-figures, which runs it on a 1920 × 1080 and a 3840 × 2160 screen.
//
// Figures per round, from the key press (through XTest):
//   owner   the clipboard's owner changed from the bench's own window to the program
//   pasted  a PNG was read whole from the clipboard, as a pasting program reads it
// TARN_BENCH_ROUNDS sets the number of rounds (5 unless set). TARN_BENCH_ARROWS=N draws N arrows
// (up to 60) in a burst instead and prints the CPU they cost and how much of the window they
// repainted, from the X server's damage reports (TARN_BENCH_MARK=1 prints when the burst starts).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "clipboard_probe.h"
#include "process_cpu.h"
#include "program_fixture.h"
#include "program_probes.h"
#include "synthetic_desktop.h"
#include "x11_background.h"
// Last: Xlib's macros clash with names of ours.
#include "editor_window.h"
// After it, for the same reason.
#include <X11/extensions/Xdamage.h>

namespace {

using namespace tarn::testing;
using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "Tarn Screenshot";
constexpr int kCanvasMiddleX = 304 + (1200 - 304) / 2;
constexpr int kCanvasMiddleY = 120 + (800 - 120) / 2;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

size_t annotation_count(const Program& program) {
    std::ifstream file(program.library_manifest());
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    auto manifest = tarn::base::parse_json(text);
    if (!manifest || !(*manifest)["screenshots"].is_array() || (*manifest)["screenshots"].empty())
        return 0;
    const auto& annotations = (*manifest)["screenshots"][0]["annotations"];
    return annotations.is_array() ? annotations.size() : 0;
}

bool has_annotation(const Program& program) {
    std::ifstream file(program.library_manifest());
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    auto manifest = tarn::base::parse_json(text);
    if (!manifest || !(*manifest)["screenshots"].is_array() || (*manifest)["screenshots"].empty())
        return false;
    const auto& annotations = (*manifest)["screenshots"][0]["annotations"];
    if (!annotations.is_array()) return false;
    return !annotations.empty();
}

// The pixels of `window` the X server reports drawn, on a connection of its own, from the
// constructor until stop().
class RepaintedPixels {
  public:
    explicit RepaintedPixels(Window window) : display_(XOpenDisplay(nullptr)) {
        int error = 0;
        if (!display_ || !XDamageQueryExtension(display_, &event_, &error)) return;
        damage_ = XDamageCreate(display_, window, XDamageReportRawRectangles);
        XSync(display_, False);
        reader_ = std::thread([this] {
            while (!stop_) {
                while (XPending(display_)) {
                    XEvent event;
                    XNextEvent(display_, &event);
                    if (event.type != event_ + XDamageNotify) continue;
                    const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
                    pixels_ += double(notify.area.width) * notify.area.height;
                    ++reports_;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~RepaintedPixels() {
        stop();
        if (display_) XCloseDisplay(display_);
    }
    void stop() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
    }
    bool ok() const { return damage_ != 0; }
    double pixels() const { return pixels_; }
    long reports() const { return reports_; }

  private:
    Display* display_;
    int event_ = 0;
    Damage damage_ = 0;
    std::atomic<bool> stop_{false};
    std::thread reader_;
    double pixels_ = 0;
    long reports_ = 0;
};

void print_spread(const char* name, std::vector<double> values) {
    if (values.empty()) {
        std::printf("  %-7s no round finished\n", name);
        return;
    }
    std::sort(values.begin(), values.end());
    std::printf("  %-7s median %7.0f ms   min %7.0f   max %7.0f   (%zu rounds)\n", name,
                values[values.size() / 2], values.front(), values.back(), values.size());
}

int run() {
    Desktop desktop;
    Display* display = desktop.display();
    if (!display) {
        std::fprintf(stderr, "no display: run through bench/editor-copy-figures\n");
        return 1;
    }
    const unsigned width = static_cast<unsigned>(DisplayWidth(display, DefaultScreen(display)));
    const unsigned height = static_cast<unsigned>(DisplayHeight(display, DefaultScreen(display)));
    // A user's desktop, photographs and text: its PNG is as large as a real capture's (about
    // 17 MB at 3840x2160), and so is every copy of it.
    set_background_pixels(display, DefaultRootWindow(display), width, height,
                          [&](unsigned x, unsigned y) -> Rgb {
                              return tarn::bench::desktop_pixel(x, y, width, height);
                          });
    const char* rounds_text = std::getenv("TARN_BENCH_ROUNDS");
    const int rounds = rounds_text ? std::max(1, std::atoi(rounds_text)) : 5;

    Program program;
    program.write_settings(R"({"launchAtStartup": false, "autoSave": false})");
    const pid_t pid = program.start();
    Window window = 0;
    const bool ready =
        wait_until([&] { return program.log_count("Active global shortcuts: ") > 0; }) &&
        (desktop.press_combination({XK_Control_L, XK_Shift_L, XK_f}),
         wait_until([&] { return library_entries(program) >= 1; }, 60000)) &&
        wait_until([&] { return (window = desktop.find_mapped(kTitle)) != 0; }) &&
        wait_until([&] { return desktop.active_window() == window; }, 10000);
    if (!ready) {
        std::fprintf(stderr, "the program did not show its capture:\n%s\n", program.log().c_str());
        return 1;
    }
    const auto [wx, wy] = screen_origin(display, window);
    // The window comes back from the capture and draws its page again: its toolbar shows the
    // colour button's red swatch once the page takes keys.
    if (!wait_until(
            [&] { return !WindowPixels(display, window).solid_areas(0xef4444, 10).empty(); })) {
        std::fprintf(stderr, "the editor did not show its toolbar\n");
        return 1;
    }
    // An arrow, the editor's first tool, across the middle of the fitted picture.
    drag_at(display, wx + kCanvasMiddleX - 90, wy + kCanvasMiddleY - 60, wx + kCanvasMiddleX + 90,
            wy + kCanvasMiddleY + 50);
    tarn::bench::ClipboardProbe probe;
    // The edit's own copy comes first; the rounds start once it is on the clipboard.
    if (!wait_until([&] { return has_annotation(program); }, 30000)) {
        std::fprintf(stderr, "the arrow did not reach the library:\n%s\n", program.log().c_str());
        return 1;
    }
    if (!probe.wait_for_png(std::chrono::seconds(60))) {
        std::fprintf(stderr, "the annotated capture did not reach the clipboard\n");
        return 1;
    }
    const std::string png =
        run_command("timeout 20 xclip -selection clipboard -t image/png -o 2>/dev/null");
    if (const char* arrows_text = std::getenv("TARN_BENCH_ARROWS")) {
        // A burst of arrows drawn one after another, 250 ms apart: the CPU of all the program's
        // processes from the first press until they are quiet again, and whether the last
        // arrow's picture reached the clipboard.
        // Three columns of twenty rows left of the first arrow: a fourth would start off the
        // canvas.
        const int arrows = std::clamp(std::atoi(arrows_text), 1, 60);
        RepaintedPixels repainted(window);
        const auto sample_before = tarn::bench::cpu_seconds(pid);
        const double before = sample_before.total();
        const auto started = Clock::now();
        // For a profile's time filter (perf record -k CLOCK_MONOTONIC), as the steady clock is.
        if (std::getenv("TARN_BENCH_MARK"))
            std::fprintf(stderr, "[mark] burst starts at %.6f s\n",
                         std::chrono::duration<double>(started.time_since_epoch()).count());
        // Each press lands on bare picture, rows apart and left of the first arrow: a press on an
        // arrow, or on the handles of the one just drawn, would move or resize it instead.
        const int rows = std::min(arrows, 20);
        for (int n = 0; n < arrows; ++n) {
            const int y = kCanvasMiddleY - 209 + (n % rows) * 22;
            const int x = kCanvasMiddleX - 300 - (n / rows) * 40;
            drag_at(display, wx + x, wy + y, wx + kCanvasMiddleX + 100 - (n % rows) * 6,
                    wy + y + 8);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        const double drawn_ms = ms_since(started);
        const size_t expected = size_t(arrows) + 1;
        wait_until([&] { return annotation_count(program) >= expected; }, 120000);
        // Quiet: less than 20 ms of CPU in a second.
        auto sample_after = tarn::bench::cpu_seconds(pid);
        double last = sample_after.total();
        for (int i = 0; i < 120; ++i) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            sample_after = tarn::bench::cpu_seconds(pid);
            const double now = sample_after.total();
            if (now - last < 0.02) break;
            last = now;
        }
        const double spent = last - before;
        repainted.stop();
        // A paste right after the burst gets what the clipboard holds then; the page's copy of
        // the last arrow may come later, and when it does is a figure of its own.
        const double quiet_ms = ms_since(started) - drawn_ms;
        std::string after =
            run_command("timeout 20 xclip -selection clipboard -t image/png -o 2>/dev/null");
        const bool stale_when_quiet = after == png;
        std::optional<double> new_picture_ms;
        if (!stale_when_quiet) new_picture_ms = quiet_ms;
        for (int i = 0; i < 60 && !new_picture_ms; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            after =
                run_command("timeout 20 xclip -selection clipboard -t image/png -o 2>/dev/null");
            if (!after.empty() && after != png) new_picture_ms = ms_since(started) - drawn_ms;
        }
        std::printf("[figure] %d arrows on a %ux%u capture, drawn in %.1f s:\n", arrows, width,
                    height, drawn_ms / 1000);
        const size_t stored = annotation_count(program);
        if (stored != expected)
            std::printf("  the library holds %zu annotations, not the %zu drawn\n", stored,
                        expected);
        std::printf("  CPU of all the program's processes %7.1f s   (aim: under 5 s)\n", spent);
        std::vector<std::string> names;
        for (const auto& [name, seconds] : sample_after.by_process)
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        for (const auto& name : names)
            std::printf("    of it %-24s %7.1f s\n", name.c_str(),
                        sample_after.of(name) - sample_before.of(name));
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        const double window_pixels = double(attributes.width) * attributes.height;
        if (repainted.ok() && window_pixels > 0)
            std::printf("  window repainted %.1f times over in %ld updates, %.2f times per arrow\n",
                        repainted.pixels() / window_pixels, repainted.reports(),
                        repainted.pixels() / window_pixels / arrows);
        std::printf("  the clipboard holds %s (%.1f MB)\n",
                    after.empty()  ? "no PNG"
                    : after == png ? "the picture before the burst"
                                   : "a new picture",
                    static_cast<double>(after.size()) / 1e6);
        std::printf("  once the processes were quiet, %.1f s after the last arrow, it held %s\n",
                    quiet_ms / 1000,
                    stale_when_quiet ? "the picture before the burst" : "the new picture");
        if (new_picture_ms)
            std::printf("  the new picture was on the clipboard %.1f s after the last arrow\n",
                        *new_picture_ms / 1000);
        return 0;
    }

    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    std::vector<double> owned, pasted;
    for (int round = 0; round < rounds; ++round) {
        probe.clear();
        const Window placeholder = XGetSelectionOwner(display, clipboard);
        const auto pressed = Clock::now();
        press_keys(display, {XK_Control_L, XK_c});
        if (!wait_until([&] { return XGetSelectionOwner(display, clipboard) != placeholder; },
                        60000, 1))
            continue;
        owned.push_back(ms_since(pressed));
        if (probe.wait_for_png(std::chrono::seconds(60))) pasted.push_back(ms_since(pressed));
    }
    std::printf("[figure] Ctrl+C of an annotated %ux%u capture (PNG of %.1f MB):\n", width, height,
                static_cast<double>(png.size()) / 1e6);
    print_spread("owner", owned);
    print_spread("pasted", pasted);
    return 0;
}

}  // namespace

int main() {
    return run();
}
