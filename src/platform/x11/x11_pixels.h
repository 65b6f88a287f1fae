#pragma once

#include <cstddef>
#include <cstdint>

#include "base/result.h"

namespace tarn::platform::x11 {

// Where red, green and blue sit in one 32-bit pixel of an X image.
struct PixelLayout {
    bool msb_first = false;
    int red_shift = 16;
    int green_shift = 8;
    int blue_shift = 0;
};

// Accepts 32 bits per pixel with three 8-bit channel masks (the usual depth 24 and 32 visuals).
Result<PixelLayout> pixel_layout(int bits_per_pixel, int byte_order, unsigned long red_mask,
                                 unsigned long green_mask, unsigned long blue_mask);

// Converts width x height pixels from rows `source_stride` bytes apart into tightly packed RGBA
// rows with alpha 255, in the same pass that copies them out of the X server's buffer.
void copy_to_rgba(const uint8_t* source, size_t source_stride, uint32_t width, uint32_t height,
                  const PixelLayout& layout, uint8_t* target);

// The other way: tightly packed RGBA rows into pixels of `layout`, rows `target_stride` bytes
// apart, alpha dropped.
void copy_from_rgba(const uint8_t* source, uint32_t width, uint32_t height,
                    const PixelLayout& layout, uint8_t* target, size_t target_stride);

}  // namespace tarn::platform::x11
