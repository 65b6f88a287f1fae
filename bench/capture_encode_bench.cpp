// Capture plus PNG encode, as "capture_screen" (fast deflate, adaptive filter) and the region
// captures (fast deflate, no filter) do them, at 1920x1080 and 3840x2160.
//
// Before each size the top-left of the screen of $DISPLAY is covered with a synthetic desktop
// of that size, so that the encoder sees text, flat areas and photographs rather than an empty
// root window; with --plain the desktop has no photographs, like a screen of flat windows. A size
// larger than the screen is still encoded, from the same desktop drawn in memory, but without a
// capture. For the whole 3840x2160 path run it on a display of that size:
//   Xvfb :77 -screen 0 3840x2160x24 -nolisten tcp &
//   DISPLAY=:77 bench/bench_capture_encode
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/format.h"
#include "capture/capture_context.h"
#include "capture/fullscreen_capture.h"
#include "capture/image_output.h"
#include "capture/rect_capture.h"
#include "platform/x11/x11_screen.h"
#include "platform/x11/x11_window_system.h"
// Last: Xlib defines macros (Status, None) that clash with names of ours.
#include "synthetic_desktop.h"

namespace {

using tarn::testing::Rgb;
using Clock = std::chrono::steady_clock;

// The desktop the encoder sees; --plain leaves out the photographs.
bool g_plain = false;

Rgb desktop_pixel(unsigned x, unsigned y, unsigned width, unsigned height) {
    return tarn::bench::desktop_pixel(x, y, width, height, g_plain);
}

std::vector<uint8_t> desktop_in_memory(unsigned width, unsigned height) {
    std::vector<uint8_t> rgba(size_t{width} * height * 4);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const Rgb colour = desktop_pixel(x, y, width, height);
            uint8_t* at = &rgba[(size_t{y} * width + x) * 4];
            at[0] = colour[0];
            at[1] = colour[1];
            at[2] = colour[2];
            at[3] = 255;
        }
    }
    return rgba;
}

// Covers the top-left width x height of the screen with the desktop; the window lives as long as
// the connection.
bool show_desktop(Display* display, unsigned width, unsigned height) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const ::Window window =
        XCreateWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(display, window);
    const bool painted = tarn::testing::set_background_pixels(
        display, window, width, height,
        [&](unsigned x, unsigned y) { return desktop_pixel(x, y, width, height); });
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return painted;
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Figures {
    double capture_ms = 0;  // 0: no capture, the picture came from memory
    double encode_ms = 0;
    size_t png_bytes = 0;
};

// Median of `runs` captures and encodes; a capture that fails ends the run with nothing.
std::optional<Figures> measure(const tarn::capture::CaptureContext* context,
                               const tarn::platform::ScreenRect& rect, bool whole_screen,
                               const tarn::base::PngOptions& preset, int runs) {
    namespace capture = tarn::capture;
    std::vector<double> captures;
    std::vector<double> encodes;
    size_t png_bytes = 0;
    std::vector<uint8_t> drawn;
    if (context == nullptr) drawn = desktop_in_memory(rect.width, rect.height);
    for (int run = 0; run <= runs; ++run) {  // run 0 warms up
        capture::RawCapture picture;
        const auto capture_start = Clock::now();
        if (context != nullptr) {
            auto captured = whole_screen ? capture::capture_fullscreen(*context)
                                         : capture::capture_rect(*context, rect);
            if (!captured) {
                std::printf("  capture failed: %s\n", captured.error().c_str());
                return std::nullopt;
            }
            picture = std::move(captured).value();
        } else {
            picture = capture::RawCapture{drawn, rect.width, rect.height, std::nullopt};
        }
        const double capture_ms = ms_since(capture_start);

        const auto encode_start = Clock::now();
        auto payload = capture::to_data_payload(std::move(picture), preset);
        const double encode_ms = ms_since(encode_start);
        if (!payload) {
            std::printf("  encode failed: %s\n", payload.error().c_str());
            return std::nullopt;
        }
        png_bytes = payload->png.size();
        if (run == 0) continue;
        captures.push_back(capture_ms);
        encodes.push_back(encode_ms);
    }
    return Figures{context != nullptr ? median(captures) : 0, median(encodes), png_bytes};
}

}  // namespace

int main(int argc, char** argv) {
    g_plain = argc > 1 && std::string(argv[1]) == "--plain";
    const char* display_name = std::getenv("DISPLAY");
    if (display_name == nullptr || *display_name == '\0') {
        std::printf(
            "bench_capture_encode: DISPLAY is not set; skipped (run it under "
            "scripts/with-display)\n");
        return 0;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::printf("bench_capture_encode: cannot open %s; skipped\n", display_name);
        return 0;
    }
    const auto screen_width = static_cast<unsigned>(DisplayWidth(display, DefaultScreen(display)));
    const auto screen_height =
        static_cast<unsigned>(DisplayHeight(display, DefaultScreen(display)));
    tarn::platform::x11::X11Screen screen;
    tarn::platform::x11::X11WindowSystem windows;
    tarn::base::SystemClock clock;
    const tarn::capture::CaptureContext context{screen, windows, clock, [](const std::string&) {}};

    struct Size {
        unsigned width;
        unsigned height;
        double aim_ms;
        int runs;
    };
    struct Preset {
        const char* name;
        tarn::base::PngOptions options;
    };
    const Preset presets[] = {
        {"capture_screen: fast deflate, adaptive filter", tarn::capture::kFilteredCapturePng},
        {"region:         fast deflate, no filter", tarn::capture::kUnfilteredCapturePng},
    };

    std::printf("Screen %s is %ux%u; content: a synthetic desktop%s. Median of the runs, in ms.\n",
                display_name, screen_width, screen_height,
                g_plain ? " of flat windows (--plain)" : " with photographs and text");
    for (const Size& size : {Size{1920, 1080, 35, 15}, Size{3840, 2160, 120, 7}}) {
        const bool fits = size.width <= screen_width && size.height <= screen_height;
        const bool whole_screen = size.width == screen_width && size.height == screen_height;
        if (fits && !show_desktop(display, size.width, size.height)) {
            std::printf("bench_capture_encode: the screen is not 8 bits per channel; skipped\n");
            break;
        }
        std::printf("\n%ux%u (aim: capture + encode < %.0f ms)%s\n", size.width, size.height,
                    size.aim_ms,
                    fits ? (whole_screen ? ", the whole screen" : ", a rectangle of the screen")
                         : ", larger than the screen: ENCODE ONLY, the desktop drawn in memory");
        for (const Preset& preset : presets) {
            const auto figures = measure(fits ? &context : nullptr, {0, 0, size.width, size.height},
                                         whole_screen, preset.options, size.runs);
            if (!figures) continue;
            const double total = figures->capture_ms + figures->encode_ms;
            const std::string capture_text =
                fits ? fmt::format("{:6.1f}", figures->capture_ms) : std::string("     -");
            std::printf("  %-46s  capture %s  encode %6.1f  total %6.1f  png %5.2f MiB  %s\n",
                        preset.name, capture_text.c_str(), figures->encode_ms, total,
                        static_cast<double>(figures->png_bytes) / (1 << 20),
                        !fits                 ? "(encode only)"
                        : total < size.aim_ms ? "within aim"
                                              : "OVER AIM");
        }
    }
    XCloseDisplay(display);
    return 0;
}
