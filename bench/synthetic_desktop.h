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

// Smooth noise in [0, 1]: a lattice of hashed values, blended with a smoothstep.
inline double lattice_noise(double x, double y, uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const auto at = [&](double lx, double ly) {
        return (mix(mix(static_cast<uint32_t>(static_cast<int64_t>(lx)), seed),
                    static_cast<uint32_t>(static_cast<int64_t>(ly))) &
                0xFFFF) /
               65535.0;
    };
    double tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const double top = at(fx, fy) + (at(fx + 1, fy) - at(fx, fy)) * tx;
    const double bottom = at(fx, fy + 1) + (at(fx + 1, fy + 1) - at(fx, fy + 1)) * tx;
    return top + (bottom - top) * ty;
}

// A photograph's pixel: shapes at several scales, fine detail and the sensor's grain, so that it
// costs the PNG encoder what a photograph does (a few bits a channel) and not what a gradient does.
inline Rgb photo_pixel(unsigned x, unsigned y, uint32_t seed) {
    double shade[3];
    for (uint32_t c = 0; c < 3; ++c) {
        double value = 0, weight = 0.5;
        for (double scale : {300.0, 90.0, 24.0, 6.0}) {
            value +=
                weight * lattice_noise(x / scale, y / scale, seed * 7 + c * 131 + uint32_t(scale));
            weight *= 0.55;
        }
        const double grain = static_cast<double>(mix(x * 3 + c, y ^ (seed << 20)) % 29) - 14.0;
        shade[c] = 40 + 200 * value + grain;
    }
    return {clamp8(shade[0]), clamp8(shade[1] * 0.9), clamp8(shade[2] * 0.8)};
}

// Roughly what a user's desktop shows: a photograph as wallpaper, a document window with lines
// of small glyphs, a window showing another photograph and a task bar. At 1920x1080 its PNG takes
// about as many megabytes as such a real desktop's (3 to 4). `plain` leaves out both photographs,
// like a screen of flat windows.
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
        // The photo window's title bar, then its picture.
        if (fy < 0.2 + 30.0 / height) return {0x2D, 0x2D, 0x32};
        return photo_pixel(x, y, 2);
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
        if (!glyph) return {0xFA, 0xFA, 0xFA};
        // Smoothed glyphs in a few colours, as a terminal highlights: their edges take shades
        // between ink and paper, and each channel its own, as subpixel smoothing gives.
        static constexpr uint8_t kShades[] = {0xFA, 0xFA, 0xC8, 0x96, 0x64, 0x20};
        const uint32_t ink = mix(column / 5, line) % 3;
        const auto channel = [&](uint32_t c) {
            const uint8_t shade = kShades[mix(x * 3 + c, y) % 6];
            return c == ink ? std::max<uint8_t>(shade, 0x60) : shade;
        };
        return {channel(0), channel(1), channel(2)};
    }
    if (plain) return {0x3A, 0x50, 0x70};
    return photo_pixel(x, y, 1);
}

}  // namespace tarn::bench
