#pragma once

#include <cstdint>

#include "base/result.h"
#include "platform/screen.h"
#include "scrolling/scroll_config.h"
#include "scrolling/scroll_log.h"

namespace tarn::scrolling {

// One frame: the rectangle cut from a fresh picture of the monitor that shows most of it. The
// frame is narrower or lower than asked where the rectangle leaves that monitor.
Result<Frame> capture_scroll_frame(platform::Screen& screen, int32_t x, int32_t y, uint32_t width,
                                   uint32_t height, ScrollLog& log);

}  // namespace tarn::scrolling
