/*
 * Resizes an RGBA picture in two one-dimensional passes. For each axis, triangle_taps works out
 * which source indices feed each target index and with what weight, so the pixel loops only
 * multiply and add. The vertical pass fills a float buffer that the horizontal pass reads, and
 * rounding to bytes happens once, at the very end.
 */
#include "capture/triangle_resize.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace tarn::capture {

namespace {

// The source indices and normalised weights of one target index.
struct Taps {
    // Weight k belongs to source index first + k, so the weights cover one unbroken run of
    // indices.
    size_t first = 0;
    std::vector<float> weights;
};

std::vector<Taps> triangle_taps(uint32_t source_length, uint32_t target_length) {
    const float ratio = static_cast<float>(source_length) / static_cast<float>(target_length);
    // When enlarging, the ratio is below 1 and the support stays at 1, which blends neighbouring
    // pixels. When shrinking, it grows with the ratio so that no source pixel is skipped.
    const float support = std::max(ratio, 1.0f);
    const auto last = static_cast<int64_t>(source_length);

    std::vector<Taps> all(target_length);
    for (uint32_t j = 0; j < target_length; ++j) {
        const float centre = (static_cast<float>(j) + 0.5f) * ratio;
        const int64_t left =
            std::clamp(static_cast<int64_t>(std::floor(centre - support)), int64_t{0}, last - 1);
        // The lower bound left + 1 keeps at least one tap. Shrinking 4 to 2, index 0 has centre 1
        // and support 2, so the range -1..3 is clamped to 0..3.
        const int64_t right =
            std::clamp(static_cast<int64_t>(std::ceil(centre + support)), left + 1, last);
        // Pixel i has its middle at i + 0.5, so the centre moves back by half to compare with
        // whole indices. In the 4 to 2 case this is 0.5, giving raw weights 0.75, 0.75 and 0.25.
        const float sample_at = centre - 0.5f;

        Taps& taps = all[j];
        taps.first = static_cast<size_t>(left);
        float sum = 0.0f;
        for (int64_t i = left; i < right; ++i) {
            const float distance = std::abs(static_cast<float>(i) - sample_at) / support;
            const float weight = std::max(0.0f, 1.0f - distance);
            taps.weights.push_back(weight);
            sum += weight;
        }
        // Dividing by the sum keeps brightness level, also where the picture's edge cut taps away.
        if (sum > 0.0f) {
            for (float& weight : taps.weights) weight /= sum;
        } else {
            // Every tap fell on the filter's edge: take the nearest pixel rather than divide by 0.
            const auto nearest =
                std::clamp(static_cast<int64_t>(std::lround(sample_at)), left, right - 1);
            std::fill(taps.weights.begin(), taps.weights.end(), 0.0f);
            taps.weights[static_cast<size_t>(nearest - left)] = 1.0f;
        }
    }
    return all;
}

uint8_t to_byte(float value) {
    // The clamp comes first because converting an out-of-range float to a byte is undefined.
    return static_cast<uint8_t>(std::round(std::clamp(value, 0.0f, 255.0f)));
}

}  // namespace

platform::RgbaImage resize_triangle(const platform::RgbaImage& source, uint32_t width,
                                    uint32_t height) {
    const size_t source_width = source.width;

    // Vertical pass: source width x target height, kept in floating point.
    const auto rows = triangle_taps(source.height, height);
    std::vector<float> middle(source_width * height * 4, 0.0f);
    for (uint32_t j = 0; j < height; ++j) {
        float* out = middle.data() + static_cast<size_t>(j) * source_width * 4;
        for (size_t k = 0; k < rows[j].weights.size(); ++k) {
            const float weight = rows[j].weights[k];
            if (weight == 0.0f) continue;
            const uint8_t* in = source.rgba.data() + (rows[j].first + k) * source_width * 4;
            for (size_t n = 0; n < source_width * 4; ++n) out[n] += weight * in[n];
        }
    }

    // Horizontal pass: target width x target height, clamped and rounded to bytes.
    const auto columns = triangle_taps(source.width, width);
    platform::RgbaImage target;
    target.width = width;
    target.height = height;
    target.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (uint32_t row = 0; row < height; ++row) {
        const float* in = middle.data() + static_cast<size_t>(row) * source_width * 4;
        uint8_t* out = target.rgba.data() + static_cast<size_t>(row) * width * 4;
        for (uint32_t j = 0; j < width; ++j) {
            float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            const Taps& taps = columns[j];
            for (size_t k = 0; k < taps.weights.size(); ++k) {
                const float* pixel = in + (taps.first + k) * 4;
                for (int c = 0; c < 4; ++c) sum[c] += taps.weights[k] * pixel[c];
            }
            for (int c = 0; c < 4; ++c) out[static_cast<size_t>(j) * 4 + c] = to_byte(sum[c]);
        }
    }
    return target;
}

}  // namespace tarn::capture
