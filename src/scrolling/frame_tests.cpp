/*
 * Measures how sharp a frame is, and waits for a scrolled view to come to rest before its frame is
 * compared. settle_scroll_frame polls until two takes agree, looks once more if the result still
 * equals the previous frame, and, only when the polling never saw two takes agree, uses
 * frame_sharpness to decide whether a soft frame is taken again. One current frame is handed from
 * stage to stage, and a failed take at any of them ends the wait with its error.
 */
#include "scrolling/frame_tests.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/format.h"
#include "scrolling/pixel_measures.h"
#include "scrolling/row_signatures.h"

namespace tarn::scrolling {
namespace {

constexpr uint32_t kGridDivisor = 96;
constexpr std::chrono::milliseconds kPollInterval{16};
constexpr std::chrono::milliseconds kMostSettleWait{240};
constexpr std::chrono::milliseconds kSettleWait{260};
constexpr double kLeastPreviousSharpness = 1.0;
constexpr double kSoftRatio = 0.64;
constexpr int kSoftRetries = 3;

float luma_at(const Frame& frame, uint32_t x, uint32_t y) {
    return luma(frame.rgba.data() + (static_cast<size_t>(y) * frame.width + x) * 4);
}

}  // namespace

double frame_sharpness(const Frame& frame) {
    const uint32_t w = frame.width;
    const uint32_t h = frame.height;
    if (w < 3 || h < 3) return 0.0;
    if (frame.rgba.size() < static_cast<size_t>(w) * h * 4) return 0.0;
    // A step of a 96th of each side bounds the cost on large frames: a width of 1920 is sampled
    // every 20 pixels, one below 192 at every pixel. The same step is the distance to the four
    // neighbours, so starting one step in and stopping one step short keeps them inside the frame.
    const uint32_t sx = std::max(w / kGridDivisor, 1u);
    const uint32_t sy = std::max(h / kGridDivisor, 1u);
    if (sy >= h - sy || sx >= w - sx) return 0.0;

    double sum = 0.0;
    uint64_t count = 0;
    for (uint32_t y = sy; y < h - sy; y += sy) {
        for (uint32_t x = sx; x < w - sx; x += sx) {
            // Single precision, in this order, so the value is reproducible.
            float t = 4.0f * luma_at(frame, x, y);
            t -= luma_at(frame, x - sx, y);
            t -= luma_at(frame, x + sx, y);
            t -= luma_at(frame, x, y - sy);
            t -= luma_at(frame, x, y + sy);
            sum += static_cast<double>(std::fabs(t));
            ++count;
        }
    }
    return count == 0 ? 0.0 : sum / static_cast<double>(count);
}

Result<Frame> settle_scroll_frame(const Frame& previous, const RetakeFrame& retake,
                                  uint32_t frame_number, base::Sleeper& sleeper, ScrollLog& log,
                                  bool still_expected) {
    // As short as the content allows: two takes in a row that agree show content at rest.
    sleeper.sleep_for(kPollInterval);
    Result<Frame> first = retake();
    if (!first) return std::move(first).take_error();
    Frame current = std::move(first).value();
    bool settled = false;
    // The first take came after 16 ms, so at most 14 more follow, the last after 240 ms of sleep.
    for (auto waited = kPollInterval; waited < kMostSettleWait; waited += kPollInterval) {
        sleeper.sleep_for(kPollInterval);
        Result<Frame> take = retake();
        if (!take) return std::move(take).take_error();
        // Must come before the move below, which replaces the take it compares with.
        settled = same_pixels(current, *take);
        current = std::move(take).value();
        if (settled) break;
    }

    const double previous_sharpness = frame_sharpness(previous);
    double current_sharpness = frame_sharpness(current);

    // The window may not have repainted yet: one more look after a pause.
    if (!still_expected && same_pixels(previous, current)) {
        log.debug_line(fmt::format(
            "Frame {} still matches after fast settle, retrying capture once...", frame_number));
        sleeper.sleep_for(kSettleWait);
        Result<Frame> take = retake();
        if (!take) return std::move(take).take_error();
        current = std::move(take).value();
        current_sharpness = frame_sharpness(current);
    }

    // A frame caught mid-animation looks soft; later takes get longer to settle.
    // Content at rest is as sharp as it gets.
    for (int i = 0; i < kSoftRetries && !settled; ++i) {
        if (!(previous_sharpness > kLeastPreviousSharpness)) break;
        // With a previous sharpness of 10.0, a current 6.0 is taken again and a 6.5 is kept.
        if (!(current_sharpness < kSoftRatio * previous_sharpness)) break;
        log.debug_line(fmt::format(
            "Frame {} looks soft (sharpness {:.1f} vs prev {:.1f}); retry {} after extra settle...",
            frame_number, current_sharpness, previous_sharpness, i + 1));
        // The pauses grow: 260, 340, then 420 ms.
        sleeper.sleep_for(kSettleWait + std::chrono::milliseconds(80 * i));
        Result<Frame> take = retake();
        if (!take) return std::move(take).take_error();
        const double sharpness = frame_sharpness(*take);
        // A softer take is dropped, so a retry never leaves a less sharp frame than it began with.
        if (sharpness >= current_sharpness) {
            current = std::move(take).value();
            current_sharpness = sharpness;
        }
    }

    log.debug_line(fmt::format("Frame {} sharpness prev={:.1f} current={:.1f}", frame_number,
                               previous_sharpness, current_sharpness));
    return current;
}

}  // namespace tarn::scrolling
