#pragma once

#include <cstdint>

#include "base/result.h"
#include "capture/capture_context.h"
#include "capture/raw_capture.h"

namespace tarn::capture {

// One window by its identifier, searched in the whole window list (minimized and untitled
// windows included), without pages.
Result<RawCapture> capture_window_image(const CaptureContext& context, uint32_t window_id);

}  // namespace tarn::capture
