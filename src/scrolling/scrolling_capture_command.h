#pragma once

#include <cstdint>

#include "base/result.h"
#include "capture/capture_payload.h"
#include "scrolling/scroll_capture_loop.h"

namespace tarn::scrolling {

// Frames a scrolling capture may stitch, the first one included.
inline constexpr uint32_t kScrollingCaptureMaxFrames = 50;

// "scrolling_capture": one tall picture of the window at the rectangle, written as a "scroll"
// PNG in the temporary captures folder. The loop's and the file's error texts pass unchanged.
Result<capture::CapturePathPayload> scrolling_capture(int32_t x, int32_t y, uint32_t width,
                                                      uint32_t height, ScrollCaptureDeps& deps);

}  // namespace tarn::scrolling
