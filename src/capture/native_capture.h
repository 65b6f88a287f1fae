#pragma once

#include "base/result.h"
#include "capture/capture_context.h"
#include "capture/raw_capture.h"
#include "platform/screen.h"

namespace tarn::capture {

// Copies one rectangle of the virtual desktop through the display system's own drawing
// interface: opaque pixels, no pages. The first choice of every rectangle, monitor and
// full-screen capture; the callers fall back to per-monitor pictures when it fails.
Result<RawCapture> native_capture_rect(const CaptureContext& context,
                                       const platform::ScreenRect& rect);

}  // namespace tarn::capture
