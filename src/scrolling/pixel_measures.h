#pragma once

#include <cstdint>

#include "scrolling/scroll_config.h"

namespace tarn::scrolling {

// 0.2126 R + 0.7152 G + 0.0722 B in single precision.
float luma(const uint8_t* rgba);

// Sum over R, G, B of the absolute differences to the left and the upper neighbour (each term
// only where that neighbour exists). x and y must lie inside the image.
uint32_t pixel_gradient(const Frame& image, uint32_t x, uint32_t y);

// Likeness of row `row_a` of `a` and row `row_b` of `b` over a sampled column window, 0 to 1.
// Rows and columns are clamped to each image's last one.
double row_similarity(const Frame& a, uint32_t row_a, const Frame& b, uint32_t row_b,
                      uint32_t width);

}  // namespace tarn::scrolling
