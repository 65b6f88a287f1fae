#pragma once

// A deterministic stand-in for a desktop, for benches whose figures depend on what the screen
// shows: an empty root window encodes and decodes far faster than any real desktop.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "x11_background.h"

namespace tarn::bench {

using tarn::testing::Rgb;

inline uint32_t mix(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

inline uint8_t clamp8(double value) {
    return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
}

// Roughly what a desktop shows: a gradient wallpaper, a document window with lines of small
// glyphs, a photograph and a task bar. The glyphs are noisier than real text, so the figures err
// on the slow side. `plain` leaves out the photograph and the gradient, like a screen of flat
// windows.
inline Rgb desktop_pixel(unsigned x, unsigned y, unsigned width, unsigned height,
                         bool plain = false) {
    const double fx = static_cast<double>(x) / width;
    const double fy = static_cast<double>(y) / height;
    if (y >= height - 40) {
        const bool icon = (x % 48) >= 8 && (x % 48) < 40 && y >= height - 34 && y < height - 6;
        return icon ? Rgb{static_cast<uint8_t>(mix(x / 48, 1) | 0x40),
                          static_cast<uint8_t>(mix(x / 48, 2) | 0x40), 0xC0}
                    : Rgb{0x20, 0x28, 0x30};
    }
    if (!plain && fx >= 0.55 && fx < 0.95 && fy >= 0.2 && fy < 0.7) {
        const double noise = static_cast<double>(mix(x, y) % 17) - 8.0;
        return {clamp8(128 + 90 * std::sin(x * 0.013) * std::cos(y * 0.017) + noise),
                clamp8(110 + 70 * std::sin((x + y) * 0.009) + noise),
                clamp8(90 + 60 * std::cos(y * 0.021 - x * 0.004) + noise)};
    }
    const unsigned left = width / 20;
    const unsigned top = height * 8 / 100;
    if (x >= left && x < width * 60 / 100 && y >= top && y < height * 85 / 100) {
        if (y < top + 30) return {0x2D, 0x2D, static_cast<uint8_t>(0x2D + (y - top) / 3)};
        const unsigned line = (y - top - 30) / 20;
        const unsigned in_line = (y - top - 30) % 20;
        const unsigned column = (x - left) / 8;
        const unsigned line_length = 40 + mix(line, 7) % 120;
        const bool glyph = in_line >= 4 && in_line < 16 && (x - left) % 8 < 7 && column >= 2 &&
                           column < line_length && mix(column, line) % 6 != 0;
        if (glyph && mix(x, y) % 3 == 0) return {0x20, 0x20, 0x20};
        return {0xFA, 0xFA, 0xFA};
    }
    if (plain) return {0x3A, 0x50, 0x70};
    return {clamp8(30 + 60 * fy), clamp8(60 + 80 * fx), clamp8(120 + 50 * (fx + fy))};
}

}  // namespace tarn::bench
