#pragma once

#include <cstdint>
#include <functional>

#include "base/clock.h"
#include "base/result.h"
#include "scrolling/scroll_config.h"
#include "scrolling/scroll_log.h"

namespace tarn::scrolling {

// Mean absolute Laplacian of the luma on a coarse grid; 0 for frames below 3 x 3.
double frame_sharpness(const Frame& frame);

// True when the current frame's tested rows (up to ten) all match the previous frame's.
bool frame_unchanged(const Frame& previous, const Frame& current);

// A further take of the same rectangle, already trimmed.
using RetakeFrame = std::function<Result<Frame>()>;

// The frame to compare: taken once more after a pause when the content has not moved yet, and
// up to three more times when it looks soft beside the previous frame. A failed take is the
// capture's error.
Result<Frame> settle_scroll_frame(const Frame& previous, Frame current, const RetakeFrame& retake,
                                  uint32_t frame_number, base::Sleeper& sleeper, ScrollLog& log);

enum class FrameVerdict { analyse, skip, end };

FrameVerdict scroll_frame_verdict(const Frame& previous, const Frame& current, bool unchanged_mark);

}  // namespace tarn::scrolling
