// A whole scrolling capture on the display, as the user meets it: a document viewer of our own
// (a window that repaints at each Down Arrow), the real screen pictures and the real input. Prints
// the wall time of capturing a 2,000-row document in a 1920x1080 window, and how much of it was
// spent waiting, taking screen pictures and in the rest, over a few rounds. Run it on a display
// of its own: scripts/with-display build/bench/bench_scroll_capture [ROUNDS] [WIDTH HEIGHT].
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "fake_scroll_log.h"
#include "fake_scrolling_desktop.h"
#include "platform/x11/x11_input.h"
#include "platform/x11/x11_screen.h"
#include "scrolling/scroll_capture_loop.h"
// Last: Xlib defines macros (Status, None) that clash with names of ours.
#include "scrolling_document_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Real sleeps, summed.
struct CountingSleeper final : tarn::base::Sleeper {
    Clock::duration slept{};
    void sleep_for(std::chrono::milliseconds duration) override {
        const auto start = Clock::now();
        std::this_thread::sleep_for(duration);
        slept += Clock::now() - start;
    }
};

struct TimedScreen final : tarn::platform::Screen {
    explicit TimedScreen(tarn::platform::Screen& inner) : inner(inner) {}
    tarn::platform::Screen& inner;
    Clock::duration spent{};
    unsigned pictures = 0;
    tarn::Result<tarn::platform::RgbaImage> copy_rect(
        const tarn::platform::ScreenRect& rect) override {
        const auto start = Clock::now();
        auto picture = inner.copy_rect(rect);
        spent += Clock::now() - start;
        ++pictures;
        return picture;
    }
    tarn::Result<std::vector<tarn::platform::Monitor>> monitors() override {
        return inner.monitors();
    }
    tarn::Result<tarn::platform::ScreenPoint> cursor_position() override {
        return inner.cursor_position();
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const unsigned kWidth = argc > 3 ? static_cast<unsigned>(std::atoi(argv[2])) : 1920;
    const unsigned kHeight = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1080;
    constexpr unsigned kRows = 2000;
    const auto page = tarn::scrolling::testing::document_picture(kWidth, kRows);
    std::vector<double> walls;
    for (int round = 0; round < rounds; ++round) {
        tarn::testing::ScrollingDocumentWindow viewer(page.rgba, kRows, 0, 0, kWidth, kHeight);
        if (!viewer.ok()) {
            std::fprintf(stderr, "no display\n");
            return 1;
        }
        for (int i = 0; i < 500 && !viewer.painted(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        tarn::platform::x11::X11Screen x11_screen;
        TimedScreen screen(x11_screen);
        CountingSleeper sleeper;
        tarn::scrolling::testing::FakeScrollLog log;
        tarn::scrolling::ScrollCaptureDeps deps{tarn::platform::x11::X11Input::open, screen,
                                                sleeper, log};
        const auto start = Clock::now();
        auto result = tarn::scrolling::start_scroll_capture(
            tarn::scrolling::scrolling_capture_config(), 0, 0, kWidth, kHeight, 50, deps);
        const auto wall = Clock::now() - start;
        if (!result) {
            std::printf("round %d: failed: %s\n", round + 1, result.error().c_str());
            return 1;
        }
        walls.push_back(ms(wall));
        std::printf(
            "round %d: %u-row document, %ux%u window: wall %7.1f ms, %2u frames, %u rows, stop=%s\n"
            "         waits %7.1f ms, %3u screen pictures %6.1f ms, the rest %6.1f ms\n",
            round + 1, kRows, kWidth, kHeight, ms(wall), result->frames, result->height,
            tarn::scrolling::scroll_stop_code(result->stop), ms(sleeper.slept), screen.pictures,
            ms(screen.spent), ms(wall - sleeper.slept - screen.spent));
        std::fflush(stdout);
    }
    std::sort(walls.begin(), walls.end());
    std::printf("scrolling capture of %u rows (%ux%u window), median of %d: %.0f ms\n", kRows,
                kWidth, kHeight, rounds, walls[walls.size() / 2]);
    return 0;
}
