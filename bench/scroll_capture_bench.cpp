// Whole scrolling captures of real clients on the display, as the user meets them: a terminal
// paging a numbered log with less (the Down Arrow, one line a press) and a GTK list of numbered
// rows (the wheel), each through the "scrolling_capture" command with the real screen pictures
// and the real input. Prints, per round, the wall time, the frames and the time per frame, the
// lines the picture holds, and how much of the time went to waits, to screen pictures and to
// the rest; then the median time per frame of each client.
// Run it on a display of its own: scripts/with-display build/bench/bench_scroll_capture [ROUNDS]
// With TARN_BENCH_LINES set it prints each capture's lines as well: the steps and shift of every
// pass.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fake_scroll_log.h"
#include "platform/x11/x11_input.h"
#include "platform/x11/x11_screen.h"
#include "platform/x11/x11_window_lookup.h"
#include "real_scroll_clients.h"
#include "scrolling/scrolling_capture_command.h"
// Last: Xlib defines macros (Status, None) that clash with names of ours.
#include "x11_fixture_windows.h"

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

// One capture of the window; its time per frame, or a negative number when it failed.
double capture(const char* client, uint32_t window, uint32_t line_rows, int round) {
    tarn::platform::x11::X11WindowLookup windows;
    tarn::platform::x11::X11Screen x11_screen;
    TimedScreen screen(x11_screen);
    CountingSleeper sleeper;
    tarn::scrolling::testing::FakeScrollLog log;
    tarn::scrolling::ScrollCaptureDeps deps{tarn::platform::x11::X11Input::open, screen, sleeper,
                                            log, &windows};
    const auto rect = windows.client_rect(window);
    if (!rect) {
        std::printf("%s, round %d: no window\n", client, round);
        return -1;
    }
    const auto start = Clock::now();
    auto result = tarn::scrolling::scrolling_capture(
        {rect->x, rect->y, rect->width, rect->height, window, std::nullopt}, deps);
    const auto wall = Clock::now() - start;
    if (!result) {
        std::printf("%s, round %d: failed: %s\n", client, round, result.error().c_str());
        return -1;
    }
    std::filesystem::remove(result->picture.path);
    if (std::getenv("TARN_BENCH_LINES")) {
        for (const auto& line : log.lines) std::printf("  | %s\n", line.c_str());
    }
    const double per_frame = ms(wall) / std::max(result->frames, 1u);
    std::printf(
        "%s, round %d: wall %7.1f ms, %2u frames, %6.1f ms a frame, %5u lines, stop=%s\n"
        "    waits %7.1f ms, %3u screen pictures %6.1f ms, the rest %6.1f ms\n",
        client, round, ms(wall), result->frames, per_frame, result->picture.height / line_rows,
        tarn::scrolling::scroll_stop_code(result->stop), ms(sleeper.slept), screen.pictures,
        ms(screen.spent), ms(wall - sleeper.slept - screen.spent));
    std::fflush(stdout);
    return per_frame;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tarn::testing;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    // A terminal mapped before the window manager runs may never be listed as managed.
    FixtureWindows fixtures;
    if (!fixtures.display() || !fixtures.wait_for_window_manager()) {
        std::fprintf(stderr, "no window manager on the display\n");
        return 1;
    }
    const auto folder = std::filesystem::temp_directory_path() / "tarn-scroll-bench";
    std::filesystem::create_directories(folder);
    // Longer than 50 frames hold: every round runs its whole frame limit.
    write_numbered_log(folder / "log", 3000);

    std::vector<double> terminal_frames, list_frames;
    for (int round = 1; round <= rounds; ++round) {
        Terminal terminal({"-e", "less", (folder / "log").string()});
        tarn::platform::x11::X11WindowLookup windows;
        const auto window = terminal.start(windows);
        if (!window) {
            std::fprintf(stderr, "no terminal (xterm) on the display\n");
            return 1;
        }
        // Until less has drawn its first screen.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double per_frame = capture("xterm + less, 3,000-line log", *window, kCellRows, round);
        if (per_frame > 0) terminal_frames.push_back(per_frame);
    }
    for (int round = 1; round <= rounds; ++round) {
        List list(2000, 900);
        if (!list.start()) {
            std::fprintf(stderr, "the list did not start\n");
            return 1;
        }
        const double per_frame =
            capture("GTK list, 2,000 rows", list.window, std::max(list.row_height, 1u), round);
        if (per_frame > 0) list_frames.push_back(per_frame);
    }
    std::printf("median time a frame: xterm + less %.0f ms, GTK list %.0f ms\n",
                median(terminal_frames), median(list_frames));
    std::filesystem::remove_all(folder);
    return 0;
}
