#pragma once

#include <cstdint>

#include "base/clock.h"
#include "base/result.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "scrolling/scroll_config.h"
#include "scrolling/scroll_log.h"
#include "scrolling/stitching.h"

namespace tarn::scrolling {

struct ScrollCaptureDeps {
    platform::InputFactory open_input;
    platform::Screen& screen;
    base::Sleeper& sleeper;
    ScrollLog& log;
};

// Clicks into the window under the rectangle, scrolls it pass after pass, and stitches every
// frame's new rows into one tall picture, answered as PNG. Runs on the caller's thread; every
// wait is a sleep of that thread.
Result<ScrollCaptureResult> start_scroll_capture(const ScrollCaptureConfig& config, int32_t x,
                                                 int32_t y, uint32_t width, uint32_t height,
                                                 uint32_t max_frames, ScrollCaptureDeps& deps);

}  // namespace tarn::scrolling
