#pragma once

#include <cstdint>

#include "scrolling/scroll_config.h"

namespace tarn::scrolling {

// 0.2126 R + 0.7152 G + 0.0722 B in single precision.
float luma(const uint8_t* rgba);

// Sum over R, G, B of the absolute differences to the left and the upper neighbour (each term
// only where that neighbour exists). x and y must lie inside the image.
uint32_t pixel_gradient(const Frame& image, uint32_t x, uint32_t y);

}  // namespace tarn::scrolling
