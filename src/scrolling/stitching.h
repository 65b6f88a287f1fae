#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "scrolling/scroll_config.h"
#include "scrolling/scroll_log.h"

namespace tarn::scrolling {

inline constexpr uint32_t kCompositeHeightLimit = 30000;

// The tall picture and how many frames stand in it.
struct Composite {
    Frame image;
    uint32_t frames = 1;
};

enum class StitchOutcome { rows_appended, no_unique_rows, height_limit_passed };

// Rows at the top of both bands that stay equal (a fixed bar), tested every fourth row.
uint32_t detect_fixed_top_inset(const Frame& previous, const Frame& current, uint32_t width,
                                uint32_t height);

// A copy without the top `rows` rows, at least one row high when the image has rows.
Frame crop_below_rows(const Frame& image, uint32_t rows);

// Decides the current frame's overlap with the previous one, appends its unique rows to the
// composite with a blended seam, and makes the current frame the previous one.
StitchOutcome stitch_scroll_frame(Composite& composite, Frame& previous, Frame current,
                                  uint32_t frame_number, const ScrollCaptureConfig& config,
                                  ScrollLog& log);

struct ScrollCaptureResult {
    std::vector<uint8_t> png;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frames = 0;
};

// Unfiltered, fast-deflate RGBA PNG of the composite, with the final summary line.
// Failure: "Failed to encode PNG: {}".
Result<ScrollCaptureResult> encode_scroll_png(const Composite& composite, ScrollLog& log);

}  // namespace tarn::scrolling
