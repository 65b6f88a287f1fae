#pragma once

#include <cstdint>

#include "base/result.h"
#include "capture/capture_context.h"
#include "capture/raw_capture.h"

namespace tarn::capture {

// The monitor under the mouse cursor (the primary, else the first, when the cursor is on none or
// cannot be read), without pages.
Result<RawCapture> capture_cursor_monitor(const CaptureContext& context);

// The monitor at `index` of the monitor list (counted from 0), without pages.
Result<RawCapture> capture_monitor_image(const CaptureContext& context, uint64_t index);

}  // namespace tarn::capture
