/*
 * Finds a bright, flat strip at the right edge of a frame and cuts it off. detect_right_trim tries
 * strip widths from wide to narrow on a sampled grid and compares each strip with the equally wide
 * one to its left, taking the mean pixel_gradient as activity. The answer is a plain width, so a
 * caller can hand the same one to apply_right_trim for many frames and keep them equally wide.
 */
#include "scrolling/right_trim.h"

#include <algorithm>
#include <cstring>

#include "base/format.h"
#include "scrolling/pixel_measures.h"

namespace tarn::scrolling {
namespace {

constexpr uint32_t kLeastWidth = 221;
constexpr uint32_t kLeastHeight = 32;
constexpr uint32_t kWidestStrip = 16;
constexpr uint32_t kNarrowestStrip = 10;
constexpr uint32_t kRowDivisor = 96;
constexpr uint32_t kColumnDivisor = 8;
constexpr double kBrightStrip = 170.0;
constexpr double kTexturedNeighbour = 6.0;
constexpr double kFlatStripRatio = 0.58;

struct Mean {
    double sum = 0.0;
    uint64_t count = 0;

    void add(double value) {
        sum += value;
        ++count;
    }
    // Without samples the mean is 0, which then fails the thresholds in strip_passes instead of
    // dividing by zero.
    double value() const { return count == 0 ? 0.0 : sum / static_cast<double>(count); }
};

// Mean activity over the columns first, first + step, ... below limit and the rows
// row_step, 2 row_step, ... below the height; row 0 has no upper neighbour and is left out.
double activity_mean(const Frame& frame, uint32_t first, uint32_t limit, uint32_t column_step,
                     uint32_t row_step) {
    Mean mean;
    for (uint64_t y = row_step; y < frame.height; y += row_step) {
        for (uint64_t x = first; x < limit; x += column_step) {
            mean.add(static_cast<double>(
                pixel_gradient(frame, static_cast<uint32_t>(x), static_cast<uint32_t>(y))));
        }
    }
    return mean.value();
}

bool strip_passes(const Frame& frame, uint32_t strip, uint32_t row_step) {
    const uint32_t w = frame.width;
    // Strips of 10 to 15 columns are read column by column; 16 gives a step of 2.
    const uint32_t column_step = std::max(strip / kColumnDivisor, 1u);
    const uint32_t strip_first = w - strip;

    Mean luma_mean;
    for (uint64_t y = 0; y < frame.height; y += row_step) {
        for (uint64_t x = strip_first; x < w; x += column_step) {
            const uint8_t* p =
                frame.rgba.data() + (static_cast<size_t>(y) * w + static_cast<size_t>(x)) * 4;
            luma_mean.add(static_cast<double>(luma(p)));
        }
    }
    // The first column is compared with the one left of the strip, so the edge between content and
    // strip counts as strip activity.
    const double strip_activity = activity_mean(frame, strip_first, w, column_step, row_step);
    const double neighbour_activity =
        activity_mean(frame, w - 2 * strip, strip_first, column_step, row_step);

    // With a neighbour activity of 20, the strip has to stay below 0.58 * 20 = 11.6.
    return luma_mean.count > 0 && luma_mean.value() > kBrightStrip &&
           neighbour_activity > kTexturedNeighbour &&
           strip_activity < kFlatStripRatio * neighbour_activity;
}

}  // namespace

uint32_t detect_right_trim(const Frame& first_frame, ScrollLog& log) {
    // The least width keeps w - 2 * strip from wrapping: 221 - 32 leaves 189.
    if (first_frame.width < kLeastWidth || first_frame.height < kLeastHeight) return 0;
    if (first_frame.rgba.size() < static_cast<size_t>(first_frame.width) * first_frame.height * 4) {
        return 0;
    }
    // A height of 1080 gives 1080 / 96 = 11, so every 11th row is sampled; below 192 rows the step
    // is 1.
    const uint32_t row_step = std::max(first_frame.height / kRowDivisor, 1u);
    for (uint32_t strip = kWidestStrip; strip >= kNarrowestStrip; --strip) {
        if (strip_passes(first_frame, strip, row_step)) {
            log.debug_line(
                fmt::format("Trimming {}px scrollbar/right-edge strip from frames", strip));
            return strip;
        }
    }
    return 0;
}

Frame apply_right_trim(Frame frame, uint32_t right_trim) {
    if (right_trim == 0 || frame.width <= right_trim) return frame;
    Frame trimmed;
    trimmed.width = frame.width - right_trim;
    trimmed.height = frame.height;
    const size_t row_bytes = static_cast<size_t>(trimmed.width) * 4;
    const size_t source_row_bytes = static_cast<size_t>(frame.width) * 4;
    trimmed.rgba.resize(row_bytes * trimmed.height);
    // Source and target rows differ in length, so one copy of the whole buffer would shear the
    // picture.
    for (uint32_t y = 0; y < frame.height; ++y) {
        std::memcpy(trimmed.rgba.data() + y * row_bytes, frame.rgba.data() + y * source_row_bytes,
                    row_bytes);
    }
    return trimmed;
}

}  // namespace tarn::scrolling
