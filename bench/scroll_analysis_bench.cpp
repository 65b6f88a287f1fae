// The scrolling capture's speed. First whole captures of a 2,000-row and a 10,000-row document
// in a 1080p window, against a fake viewer that repaints at once and real sleeps: wall time,
// frames, time in waits and in work, peak memory. Then the analysis of one 1080p frame pair.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "fake_scroll_log.h"
#include "fake_scrolling_desktop.h"
#include "scrolling/fixed_bands.h"
#include "scrolling/overlap_search.h"
#include "scrolling/row_signatures.h"
#include "scrolling/scroll_capture_loop.h"
#include "scrolling/stitching.h"

namespace {

using Clock = std::chrono::steady_clock;
using tarn::scrolling::Composite;
using tarn::scrolling::Frame;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

Frame window_onto(const Frame& page, uint32_t top, uint32_t height) {
    Frame frame{page.width, height, {}};
    const size_t row = size_t{page.width} * 4;
    frame.rgba.assign(page.rgba.begin() + static_cast<ptrdiff_t>(top * row),
                      page.rgba.begin() + static_cast<ptrdiff_t>((top + height) * row));
    return frame;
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

// The fake screen's pictures, timed: on a real display a capture costs its own time.
struct TimedScreen final : tarn::platform::Screen {
    explicit TimedScreen(tarn::platform::Screen& inner) : inner(inner) {}
    tarn::platform::Screen& inner;
    Clock::duration spent{};
    tarn::Result<tarn::platform::RgbaImage> copy_rect(
        const tarn::platform::ScreenRect& rect) override {
        const auto start = Clock::now();
        auto picture = inner.copy_rect(rect);
        spent += Clock::now() - start;
        return picture;
    }
    tarn::Result<std::vector<tarn::platform::Monitor>> monitors() override {
        return inner.monitors();
    }
    tarn::Result<tarn::platform::ScreenPoint> cursor_position() override {
        return inner.cursor_position();
    }
};

// One whole capture, in a child process so that its peak memory is its own.
void whole_capture(uint32_t document_rows) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child != 0) {
        int status = 0;
        waitpid(child, &status, 0);
        return;
    }
    const tarn::platform::ScreenRect window{0, 0, 1920, 1080};
    tarn::scrolling::testing::FakeScrollingDesktop desktop(
        tarn::scrolling::testing::document_picture(1920, document_rows), window);
    TimedScreen screen(desktop);
    CountingSleeper sleeper;
    tarn::scrolling::testing::FakeScrollLog log;
    tarn::scrolling::ScrollCaptureDeps deps{desktop.input_factory(), screen, sleeper, log,
                                            &desktop};
    const auto start = Clock::now();
    auto result = tarn::scrolling::start_scroll_capture(tarn::scrolling::scrolling_capture_config(),
                                                        0, 0, 1920, 1080, 50, deps);
    const auto wall = Clock::now() - start;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    if (!result) {
        std::printf("%u-row document: failed: %s\n", document_rows, result.error().c_str());
        _exit(1);
    }
    std::printf(
        "%5u-row document, 1920x1080 window: wall %7.1f ms, %2u frames, %u rows, stop=%s\n"
        "      waits %7.1f ms, screen pictures (fake) %6.1f ms, analysis+stitch+PNG %6.1f ms, "
        "peak memory %ld MiB\n",
        document_rows, ms(wall), result->frames, result->height,
        tarn::scrolling::scroll_stop_code(result->stop), ms(sleeper.slept), ms(screen.spent),
        ms(wall - sleeper.slept - screen.spent), usage.ru_maxrss / 1024);
    std::fflush(stdout);
    _exit(0);
}

struct Frames {
    Frame previous, current;
};

Frames frames_of(uint32_t width, uint32_t height, uint32_t shift) {
    static Frame page;
    if (page.width != width || page.height < height * 3) {
        page = tarn::scrolling::testing::document_picture(width, height * 3);
    }
    return {window_onto(page, 0, height), window_onto(page, shift, height)};
}

// Everything one frame pair costs: fixed bands, moving columns, row signatures of both frames,
// the search at every shift, the append.
void AnalyseAndStitchFramePair(benchmark::State& state) {
    const auto frames =
        frames_of(static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1)),
                  static_cast<uint32_t>(state.range(2)));
    tarn::scrolling::testing::FakeScrollLog log;
    for (auto _ : state) {
        state.PauseTiming();
        Composite composite = tarn::scrolling::start_composite(frames.previous);
        composite.image.rgba.reserve(composite.image.rgba.size() * 2);
        Frame previous = frames.previous;
        Frame current = frames.current;
        log.lines.clear();
        state.ResumeTiming();
        benchmark::DoNotOptimize(tarn::scrolling::stitch_scroll_frame(
            composite, previous, std::move(current), 1, 40, log));
    }
}

// The analysis of one frame pair in a capture, where the previous frame's signatures are those
// made when it was the current one; and without them.
void AnalyseFramePair(benchmark::State& state) {
    const auto frames = frames_of(1920, 1080, static_cast<uint32_t>(state.range(0)));
    const bool remembered = state.range(1) != 0;
    tarn::scrolling::testing::FakeScrollLog log;
    std::optional<Composite::Signatures> previous_signatures;
    if (remembered) {
        previous_signatures = tarn::scrolling::analyse_frame_pair(frames.previous, frames.current,
                                                                  std::nullopt, 40, log)
                                  .current_signatures;
        // The signatures of the previous frame, made for the same rows and columns.
        previous_signatures->rows = tarn::scrolling::row_signatures(
            frames.previous, previous_signatures->columns, previous_signatures->first_row,
            previous_signatures->end_row);
    }
    for (auto _ : state) {
        auto analysis = tarn::scrolling::analyse_frame_pair(frames.previous, frames.current,
                                                            previous_signatures, 40, log);
        benchmark::DoNotOptimize(analysis.search.overlap);
        log.lines.clear();
    }
}

void RowSignatures(benchmark::State& state) {
    const auto frames = frames_of(1920, 1080, 700);
    const auto columns = tarn::scrolling::moving_columns(frames.previous, frames.current, 0, 1080);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tarn::scrolling::row_signatures(frames.current, columns, 0, 1080));
    }
}

// The final picture of a long capture: 10,000 rows.
void EncodeTallPicture(benchmark::State& state) {
    const Frame page = tarn::scrolling::testing::document_picture(1920, 10000);
    Composite composite = tarn::scrolling::start_composite(page);
    tarn::scrolling::testing::FakeScrollLog log;
    for (auto _ : state) {
        auto png = tarn::scrolling::encode_scroll_png(composite, log);
        benchmark::DoNotOptimize(png);
        log.lines.clear();
    }
}

}  // namespace

BENCHMARK(AnalyseAndStitchFramePair)
    ->Args({1920, 1080, 700})
    ->Args({1920, 1080, 40})
    ->Args({1920, 1080, 3})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AnalyseFramePair)
    ->ArgNames({"shift", "remembered"})
    ->Args({700, 1})
    ->Args({40, 1})
    ->Args({3, 1})
    ->Args({700, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RowSignatures)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeTallPicture)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    whole_capture(2000);
    whole_capture(10000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
