#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace tarn::scrolling {

// Fractions of sizes are taken in single precision, as every threshold of the capture is stated.

// fraction x size, truncated toward zero; 0 for a negative product, saturating at the u32 range.
inline uint32_t truncated_fraction(uint32_t size, float fraction) {
    const float product = static_cast<float>(size) * fraction;
    if (!(product > 0.0f)) return 0;
    if (product >= 4294967296.0f) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(product);
}

// fraction x size, rounded half away from zero; 0 for a negative product.
inline uint32_t rounded_fraction(uint32_t size, float fraction) {
    const float product = static_cast<float>(size) * fraction;
    if (!(product > 0.0f)) return 0;
    if (product >= 4294967295.5f) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(std::lround(product));
}

// rows as a percentage of height.
inline float percent_of(uint32_t rows, uint32_t height) {
    return static_cast<float>(rows) / static_cast<float>(height) * 100.0f;
}

}  // namespace tarn::scrolling
