// Copy of a full-HD rectangle of the screen: a fresh shared-memory segment per copy against the
// core image request, and the path the capture code takes (one connection and one segment kept
// for every copy).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_root_copy.h"
#include "platform/x11/x11_screen.h"

namespace {

using tarn::platform::ScreenRect;
namespace x11 = tarn::platform::x11;

// Each iteration makes one complete copy with the given method over the caller's display, so
// opening the connection is not part of the figure.
void copy_by_method(benchmark::State& state, _XDisplay* display, ScreenRect rect,
                    x11::CopyMethod method) {
    for (auto _ : state) {
        auto copied = x11::copy_root_rect(display, rect, method);
        if (!copied) {
            state.SkipWithError(copied.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(copied->rgba.data());
    }
    // Four bytes per pixel: a 1920x1080 copy counts as 8294400 bytes. The cast comes first so that
    // the whole product is computed in 64 bits.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * rect.width * rect.height *
                            4);
    state.SetLabel(std::to_string(rect.width) + "x" + std::to_string(rect.height));
}

void copy_through_screen(benchmark::State& state, ScreenRect rect) {
    // Built once, outside the loop, so that what it keeps between copies can be reused. Inside the
    // loop, each iteration would start from a new object.
    x11::X11Screen screen;
    for (auto _ : state) {
        auto copied = screen.copy_rect(rect);
        if (!copied) {
            state.SkipWithError(copied.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(copied->rgba.data());
    }
    state.SetLabel(std::to_string(rect.width) + "x" + std::to_string(rect.height) +
                   ", kept connection and segment");
}

}  // namespace

int main(int argc, char** argv) {
    const char* display_name = std::getenv("DISPLAY");
    // An empty DISPLAY is treated like an unset one, and both end with exit code 0, as a skip.
    if (display_name == nullptr || *display_name == '\0') {
        std::printf(
            "bench_capture: DISPLAY is not set; skipped (run it under scripts/with-display)\n");
        return 0;
    }
    auto connection = x11::Connection::open({});
    if (!connection) {
        std::printf("bench_capture: %s; skipped\n", connection.error().c_str());
        return 0;
    }
    auto bounds = x11::root_bounds(connection->display());
    if (!bounds) {
        std::printf("bench_capture: %s; skipped\n", bounds.error().c_str());
        return 0;
    }
    // The rectangle must stay inside the root window, since the X server refuses an image request
    // that reaches beyond it. A 1366x768 screen is copied whole; on a 3840x2160 one the top-left
    // 1920x1080 is taken.
    const ScreenRect rect{0, 0, std::min(bounds->width, 1920u), std::min(bounds->height, 1080u)};
    // A borrowed pointer: connection has to stay open until the benchmarks registered below have
    // run.
    _XDisplay* display = connection->display();

    // Registered at run time because the display and the rectangle are known only here; the
    // BENCHMARK macro would register before main starts.
    benchmark::RegisterBenchmark("copy_root_rect/xshm, fresh segment", copy_by_method, display,
                                 rect, x11::CopyMethod::shared_memory)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("copy_root_rect/xgetimage", copy_by_method, display, rect,
                                 x11::CopyMethod::get_image)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("X11Screen::copy_rect", copy_through_screen, rect)
        ->Unit(benchmark::kMillisecond);

    // Flags are parsed after the display checks, so without a display even a request to list the
    // benchmarks ends in the skip message.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
