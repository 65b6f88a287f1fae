// The work a scrolling capture does for each frame besides waiting: the frame tests, the two
// overlap searches with the fixed-inset check, the append to the tall picture, and the final PNG.
// Frames are windows onto a tall synthetic page of text lines, scrolled 70 % of their height.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "fake_scroll_log.h"
#include "fake_scrolling_desktop.h"
#include "scrolling/frame_tests.h"
#include "scrolling/overlap_search.h"
#include "scrolling/stitching.h"

namespace {

using tarn::scrolling::Composite;
using tarn::scrolling::Frame;

Frame window_onto(const Frame& page, uint32_t top, uint32_t height) {
    Frame frame{page.width, height, {}};
    const size_t row = size_t{page.width} * 4;
    frame.rgba.assign(page.rgba.begin() + static_cast<ptrdiff_t>(top * row),
                      page.rgba.begin() + static_cast<ptrdiff_t>((top + height) * row));
    return frame;
}

struct Frames {
    Frame previous, current;
};

Frames frames_of(uint32_t width, uint32_t height) {
    static Frame page;
    if (page.width != width || page.height < height * 3) {
        page = tarn::scrolling::testing::document_picture(width, height * 3);
    }
    const uint32_t step = height * 7 / 10 / 40 * 40;
    return {window_onto(page, 0, height), window_onto(page, step, height)};
}

void FrameTests(benchmark::State& state) {
    const auto frames =
        frames_of(static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tarn::scrolling::frame_sharpness(frames.current));
        benchmark::DoNotOptimize(tarn::scrolling::frame_unchanged(frames.previous, frames.current));
    }
}

void OverlapSearch(benchmark::State& state) {
    const auto frames =
        frames_of(static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1)));
    const auto config = tarn::scrolling::scrolling_capture_config();
    tarn::scrolling::testing::FakeScrollLog log;
    for (auto _ : state) {
        auto search =
            tarn::scrolling::find_overlap(config, frames.previous, frames.current,
                                          frames.current.width, frames.current.height, log);
        benchmark::DoNotOptimize(search.overlap);
        log.lines.clear();
    }
}

// The whole analysis and append of one frame onto a picture of eight frames.
void StitchFrame(benchmark::State& state) {
    const auto frames =
        frames_of(static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1)));
    const auto config = tarn::scrolling::scrolling_capture_config();
    tarn::scrolling::testing::FakeScrollLog log;
    Frame tall{frames.previous.width, frames.previous.height * 8, {}};
    tall.rgba.resize(size_t{tall.width} * tall.height * 4);
    for (auto _ : state) {
        state.PauseTiming();
        Composite composite{tall, 8};
        // In a capture the picture's buffer grows geometrically, so an append rarely moves it.
        composite.image.rgba.reserve(composite.image.rgba.size() + frames.current.rgba.size());
        std::memcpy(
            composite.image.rgba.data() + composite.image.rgba.size() - frames.previous.rgba.size(),
            frames.previous.rgba.data(), frames.previous.rgba.size());
        Frame previous = frames.previous;
        Frame current = frames.current;
        log.lines.clear();
        state.ResumeTiming();
        benchmark::DoNotOptimize(tarn::scrolling::stitch_scroll_frame(
            composite, previous, std::move(current), 1, config, log));
    }
}

// The final picture of a long capture: 20 frames of unique rows.
void EncodeTallPicture(benchmark::State& state) {
    const auto width = static_cast<uint32_t>(state.range(0));
    const auto height = static_cast<uint32_t>(state.range(1)) * 20;
    Composite composite{tarn::scrolling::testing::document_picture(width, height), 20};
    tarn::scrolling::testing::FakeScrollLog log;
    for (auto _ : state) {
        auto png = tarn::scrolling::encode_scroll_png(composite, log);
        benchmark::DoNotOptimize(png);
        log.lines.clear();
    }
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
}

}  // namespace

BENCHMARK(FrameTests)->Args({1280, 800})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(OverlapSearch)->Args({1280, 800})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(StitchFrame)->Args({1280, 800})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeTallPicture)->Args({1280, 800})->Unit(benchmark::kMillisecond)->Iterations(3);
