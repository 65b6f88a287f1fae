#pragma once

#include "base/result.h"
#include "platform/screen.h"
#include "platform/screen_image.h"

namespace tarn::element_detection {

// The selector's dim: black at 120 of 255 over every pixel, so a channel value c shows as
// c * 135 / 255, rounded to the nearest. Alpha stays as it is.
platform::RgbaImage dim_picture(const platform::RgbaImage& picture);

// The part of `picture` (which shows `area` of the desktop) that `rect` covers, both in screen
// pixels; a rectangle reaching past the area gives only what lies inside it. Failure: "Invalid
// region size" when nothing of it lies inside.
Result<platform::RgbaImage> crop_picture(const platform::RgbaImage& picture,
                                         const platform::ScreenRect& area,
                                         const platform::ScreenRect& rect);

}  // namespace tarn::element_detection
