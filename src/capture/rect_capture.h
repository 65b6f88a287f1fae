#pragma once

#include "base/result.h"
#include "capture/capture_context.h"
#include "capture/raw_capture.h"
#include "platform/screen.h"

namespace tarn::capture {

// Any rectangle of the virtual desktop, exactly width x height, no pages. Tries the rectangle
// copy first; when that fails it rebuilds the rectangle from whole-monitor pictures on a
// transparent canvas, scaling each piece to the rectangle's pixel grid where a monitor's picture
// has another resolution than its listed size. Pixels no monitor covers stay transparent.
Result<RawCapture> capture_rect(const CaptureContext& context, const platform::ScreenRect& rect);

// The whole-monitor picture at its own size, no pages.
Result<RawCapture> fallback_capture_monitor(const CaptureContext& context,
                                            const platform::Monitor& monitor);

}  // namespace tarn::capture
