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

// A further take of the same rectangle, already trimmed.
using RetakeFrame = std::function<Result<Frame>()>;

// The frame to compare, once the content has settled: taken every 16 ms until two takes in a
// row agree (at most 240 ms); taken once more after a pause when it still shows the previous
// frame (a late repaint), unless the content is expected to stand still (it has reached its
// end); and, when the takes never agreed, up to three more times while it looks soft beside the
// previous frame. A failed take is the capture's error.
Result<Frame> settle_scroll_frame(const Frame& previous, const RetakeFrame& retake,
                                  uint32_t frame_number, base::Sleeper& sleeper, ScrollLog& log,
                                  bool still_expected = false);

}  // namespace tarn::scrolling
