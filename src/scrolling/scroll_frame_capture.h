#pragma once

#include <cstdint>

#include "base/result.h"
#include "platform/screen.h"
#include "scrolling/scroll_config.h"
#include "scrolling/scroll_log.h"

namespace tarn::scrolling {

// The part of the rectangle that the monitors show: cut at the edges of the monitors it
// touches, never shifted. A rectangle across two monitors comes from the virtual desktop they
// form.
Result<platform::ScreenRect> scroll_frame_rect(const std::vector<platform::Monitor>& monitors,
                                               int32_t x, int32_t y, uint32_t width,
                                               uint32_t height);

// One frame: a fresh picture of that part of the rectangle.
Result<Frame> capture_scroll_frame(platform::Screen& screen, int32_t x, int32_t y, uint32_t width,
                                   uint32_t height, ScrollLog& log);

}  // namespace tarn::scrolling
