#pragma once

#include <cstdint>

#include "scrolling/scroll_config.h"
#include "scrolling/scroll_log.h"

namespace tarn::scrolling {

// Columns to cut from the right of every frame: 0, or 10 to 16 when the first frame ends in a
// light, flat strip (a scroll bar) beside textured content.
uint32_t detect_right_trim(const Frame& first_frame, ScrollLog& log);

// The frame without its `right_trim` rightmost columns; unchanged when `right_trim` is 0 or not
// smaller than the frame's width.
Frame apply_right_trim(Frame frame, uint32_t right_trim);

}  // namespace tarn::scrolling
