#pragma once

#include <cstdint>

#include "base/rgba_image.h"

namespace tarn::scrolling {

using Frame = base::RgbaImage;

// The capture engine's settings, fixed by the command for every capture.
struct ScrollCaptureConfig {
    // Share of the scrolling rows each pass asks to move, so that the next frame overlaps.
    float target_scroll_fraction = 0.7f;
    // Scroll by the wheel from the start instead of the Down Arrow.
    bool use_wheel = false;
};

// The settings "scrolling_capture" uses.
ScrollCaptureConfig scrolling_capture_config();

}  // namespace tarn::scrolling
