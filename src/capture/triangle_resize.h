#pragma once

#include <cstdint>

#include "platform/screen_image.h"

namespace tarn::capture {

// Resamples `source` to width x height with a separable triangle (bilinear) filter whose support
// widens with the reduction ratio, vertical pass first into a floating-point intermediate. Every
// channel, alpha included, is filtered alike. The source and the target must both be at least 1
// x 1.
platform::RgbaImage resize_triangle(const platform::RgbaImage& source, uint32_t width,
                                    uint32_t height);

}  // namespace tarn::capture
