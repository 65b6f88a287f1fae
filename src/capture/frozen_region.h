#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/result.h"
#include "capture/raw_capture.h"
#include "platform/screen.h"
#include "platform/screen_image.h"

namespace tarn::capture {

// One monitor's frozen picture of a selection session, at the monitor's place on the desktop.
struct FrozenMonitor {
    platform::ScreenRect place;
    std::shared_ptr<const platform::RgbaImage> picture;
};

// The rectangle as the user selected it on the frozen pictures, exactly width x height, no
// pages: each monitor's part cut from its picture (scaled to the monitor's size first should the
// picture have another), on a transparent canvas, so what no monitor covers stays transparent.
// Fails with "Region lies outside all monitor bounds" when no picture holds any of it.
Result<RawCapture> compose_frozen_region(const std::vector<FrozenMonitor>& monitors,
                                         const platform::ScreenRect& rect);

}  // namespace tarn::capture
