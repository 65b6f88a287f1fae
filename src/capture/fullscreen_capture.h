#pragma once

#include <vector>

#include "base/result.h"
#include "capture/capture_context.h"
#include "capture/raw_capture.h"
#include "platform/screen.h"

namespace tarn::capture {

// White rows between the monitor pictures of a stacked full-screen capture.
inline constexpr uint32_t kStackingGap = 48;

// Primary monitors first, then by y, then by x, then by name in byte order; stable.
std::vector<platform::Monitor> order_monitors_for_stacking(std::vector<platform::Monitor> monitors);

// The whole virtual desktop in one rectangle copy, without pages. When that copy fails and there
// are several monitors, their pictures are stacked top to bottom on a white canvas, 48 rows
// apart and left-aligned, and each one's place is reported as a page.
Result<RawCapture> capture_fullscreen(const CaptureContext& context);

}  // namespace tarn::capture
