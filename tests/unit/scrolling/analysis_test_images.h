#pragma once

#include <cstdint>
#include <functional>

#include "scrolling/scroll_config.h"

namespace tarn::scrolling::testing {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

// A width x height frame whose pixel (x, y) is `pixel(x, y)`, fully opaque.
inline Frame make_frame(uint32_t width, uint32_t height,
                        const std::function<Rgb(uint32_t, uint32_t)>& pixel) {
    Frame frame{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            uint8_t* p = frame.rgba.data() + (size_t{y} * width + x) * 4;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = 255;
        }
    }
    return frame;
}

inline Frame solid_frame(uint32_t width, uint32_t height, Rgb colour) {
    return make_frame(width, height, [colour](uint32_t, uint32_t) { return colour; });
}

inline void set_pixel(Frame& frame, uint32_t x, uint32_t y, Rgb c, uint8_t alpha = 255) {
    uint8_t* p = frame.rgba.data() + (size_t{y} * frame.width + x) * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = alpha;
}

// Repeatable pseudo-random byte for (x, y, salt).
inline uint8_t noise_byte(uint32_t x, uint32_t y, uint32_t salt = 0) {
    uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ salt * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return static_cast<uint8_t>(h >> 24);
}

inline Rgb noise_pixel(uint32_t x, uint32_t y, uint32_t salt = 0) {
    return {noise_byte(x, y, salt), noise_byte(x, y, salt + 1), noise_byte(x, y, salt + 2)};
}

// The rows first_row .. first_row + height - 1 of a tall picture: what a window shows when the
// picture has been scrolled by first_row rows.
inline Frame window_onto(const Frame& document, uint32_t first_row, uint32_t height) {
    Frame frame{document.width, height, {}};
    const size_t row_bytes = size_t{document.width} * 4;
    frame.rgba.assign(
        document.rgba.begin() + static_cast<std::ptrdiff_t>(first_row * row_bytes),
        document.rgba.begin() + static_cast<std::ptrdiff_t>((first_row + height) * row_bytes));
    return frame;
}

}  // namespace tarn::scrolling::testing
