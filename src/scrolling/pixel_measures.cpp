#include "scrolling/pixel_measures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "scrolling/scroll_fractions.h"

namespace tarn::scrolling {
namespace {

const uint8_t* pixel_at(const Frame& image, uint32_t x, uint32_t y) {
    return image.rgba.data() + (static_cast<size_t>(y) * image.width + x) * 4;
}

uint32_t channel_distance(const uint8_t* p, const uint8_t* q) {
    return static_cast<uint32_t>(std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) +
                                 std::abs(p[2] - q[2]));
}

bool has_pixels(const Frame& image) {
    return image.width > 0 && image.height > 0 &&
           image.rgba.size() >= static_cast<size_t>(image.width) * image.height * 4;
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
    if (x > 0) sum += channel_distance(p, pixel_at(image, x - 1, y));
    if (y > 0) sum += channel_distance(p, pixel_at(image, x, y - 1));
    return sum;
}

double row_similarity(const Frame& a, uint32_t row_a, const Frame& b, uint32_t row_b,
                      uint32_t width) {
    // An image without pixels has nothing to compare; clamping into it would read outside it.
    if (!has_pixels(a) || !has_pixels(b)) return 0.0;

    const uint32_t s0 = rounded_fraction(width, 0.02f);
    const uint32_t e0 = rounded_fraction(width, 0.7f);
    uint32_t first = 0;
    uint32_t limit = width;
    // The middle of the row skips a left margin and right-hand chrome, when it is wide enough.
    if (static_cast<uint64_t>(e0) > static_cast<uint64_t>(s0) + 32) {
        first = s0;
        limit = std::min(e0, width);
    }
    if (first >= limit) return 0.0;
    const uint32_t step = std::max((limit - first) / 150, 1u);

    row_a = std::min(row_a, a.height - 1);
    row_b = std::min(row_b, b.height - 1);

    uint32_t samples = 0;
    uint32_t pixel_matches = 0;
    uint32_t gradient_matches = 0;
    for (uint64_t x = first; x < limit; x += step) {
        const uint32_t xa = std::min(static_cast<uint32_t>(x), a.width - 1);
        const uint32_t xb = std::min(static_cast<uint32_t>(x), b.width - 1);
        const uint8_t* p = pixel_at(a, xa, row_a);
        const uint8_t* q = pixel_at(b, xb, row_b);
        ++samples;
        if (std::abs(p[0] - q[0]) < 20 && std::abs(p[1] - q[1]) < 20 &&
            std::abs(p[2] - q[2]) < 20) {
            ++pixel_matches;
        }
        const int64_t ga = pixel_gradient(a, xa, row_a);
        const int64_t gb = pixel_gradient(b, xb, row_b);
        if (std::llabs(ga - gb) < 50) ++gradient_matches;
    }
    const double n = static_cast<double>(samples);
    return 0.5 *
           (static_cast<double>(pixel_matches) / n + static_cast<double>(gradient_matches) / n);
}

}  // namespace tarn::scrolling
