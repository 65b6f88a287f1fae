/*
 * Computes two measures of single RGBA pixels, a weighted brightness and an edge strength; both
 * read the bytes without a bounds check, so callers must keep their coordinates inside the image.
 */
#include "scrolling/pixel_measures.h"

#include <cmath>
#include <cstdlib>

namespace tarn::scrolling {
namespace {

const uint8_t* pixel_at(const Frame& image, uint32_t x, uint32_t y) {
    return image.rgba.data() + (static_cast<size_t>(y) * image.width + x) * 4;
}

// Alpha is left out, so the result runs from 0 to 3 * 255 = 765.
uint32_t channel_distance(const uint8_t* p, const uint8_t* q) {
    return static_cast<uint32_t>(std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) +
                                 std::abs(p[2] - q[2]));
}

}  // namespace

float luma(const uint8_t* rgba) {
    const float r = static_cast<float>(rgba[0]);
    const float g = static_cast<float>(rgba[1]);
    const float b = static_cast<float>(rgba[2]);
    return (0.2126f * r + 0.7152f * g) + 0.0722f * b;
}

uint32_t pixel_gradient(const Frame& image, uint32_t x, uint32_t y) {
    const uint8_t* p = pixel_at(image, x, y);
    uint32_t sum = 0;
    // Without these guards x - 1 and y - 1 would wrap around in unsigned arithmetic.
    if (x > 0) sum += channel_distance(p, pixel_at(image, x - 1, y));
    if (y > 0) sum += channel_distance(p, pixel_at(image, x, y - 1));
    return sum;
}

}  // namespace tarn::scrolling
