/*
 * Converts between tightly packed RGBA bytes and the 32-bit pixels of an X image, in both
 * directions. pixel_layout comes first: it turns the image's channel masks and byte order into
 * shifts and refuses formats the loops can't handle. The two copy functions take the layout on
 * trust and check neither it nor the buffer sizes. Rows on the X side may end in padding, so their
 * stride is a parameter, while an RGBA row is width * 4 bytes.
 */
#include "platform/x11/x11_pixels.h"

#include <bit>
#include <cstring>
#include <utility>

#include "base/format.h"
#include "platform/x11/xlib.h"

namespace tarn::platform::x11 {

namespace {

// The shift of an 8-bit contiguous mask, or -1.
int byte_shift(unsigned long mask) {
    // A mask of 0xFF0000 matches at shift 16; the 10-bit mask 0x3FF00000 matches at no step and
    // gives -1.
    for (int shift = 0; shift <= 24; shift += 8) {
        if (mask == (0xFFul << shift)) return shift;
    }
    return -1;
}

// Putting the value together from bytes makes it independent of the host's byte order: 11 22 33 44
// becomes 0x11223344 with msb_first and 0x44332211 without.
uint32_t load_pixel(const uint8_t* p, bool msb_first) {
    if (msb_first) {
        return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    }
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

bool is_bgrx_in_memory(const PixelLayout& layout) {
    return !layout.msb_first && layout.red_shift == 16 && layout.green_shift == 8 &&
           layout.blue_shift == 0;
}

// B, G, R, X bytes to R, G, B, 255: one word at a time, which the compiler vectorises.
void bgrx_row_to_rgba(const uint8_t* source, uint32_t width, uint8_t* target) {
    for (uint32_t i = 0; i < width; ++i) {
        uint32_t pixel;
        std::memcpy(&pixel, source + size_t{i} * 4, 4);
        // With a little-endian host, the bytes 10 20 30 00 load as 0x00302010. Red and blue change
        // places, green stays and the top byte is set, giving 0xFF102030, stored as 30 20 10 FF.
        const uint32_t rgba =
            ((pixel >> 16) & 0xFFu) | (pixel & 0xFF00u) | ((pixel & 0xFFu) << 16) | 0xFF000000u;
        std::memcpy(target + size_t{i} * 4, &rgba, 4);
    }
}

}  // namespace

Result<PixelLayout> pixel_layout(int bits_per_pixel, int byte_order, unsigned long red_mask,
                                 unsigned long green_mask, unsigned long blue_mask) {
    PixelLayout layout;
    layout.msb_first = byte_order == MSBFirst;
    layout.red_shift = byte_shift(red_mask);
    layout.green_shift = byte_shift(green_mask);
    layout.blue_shift = byte_shift(blue_mask);
    if (bits_per_pixel != 32 || layout.red_shift < 0 || layout.green_shift < 0 ||
        layout.blue_shift < 0) {
        return fail(fmt::format(
            "Unsupported screen pixel format ({} bits per pixel, masks {:#x}/{:#x}/{:#x})",
            bits_per_pixel, red_mask, green_mask, blue_mask));
    }
    return layout;
}

void copy_to_rgba(const uint8_t* source, size_t source_stride, uint32_t width, uint32_t height,
                  const PixelLayout& layout, uint8_t* target) {
    const size_t target_stride = size_t{width} * 4;
    // The word arithmetic of the fast path holds only for a little-endian host; the loop below
    // gives the same result for the remaining cases.
    const bool fast = is_bgrx_in_memory(layout) && std::endian::native == std::endian::little;
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* in = source + size_t{row} * source_stride;
        uint8_t* out = target + size_t{row} * target_stride;
        if (fast) {
            bgrx_row_to_rgba(in, width, out);
            continue;
        }
        for (uint32_t i = 0; i < width; ++i, in += 4, out += 4) {
            const uint32_t pixel = load_pixel(in, layout.msb_first);
            // The cast keeps the low eight bits, so higher channels need no masking.
            out[0] = static_cast<uint8_t>(pixel >> layout.red_shift);
            out[1] = static_cast<uint8_t>(pixel >> layout.green_shift);
            out[2] = static_cast<uint8_t>(pixel >> layout.blue_shift);
            out[3] = 255;
        }
    }
}

void copy_from_rgba(const uint8_t* source, uint32_t width, uint32_t height,
                    const PixelLayout& layout, uint8_t* target, size_t target_stride) {
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* in = source + size_t{row} * width * 4;
        uint8_t* out = target + size_t{row} * target_stride;
        for (uint32_t i = 0; i < width; ++i, in += 4, out += 4) {
            // in[3], the alpha, is not read; the pixel's spare byte stays zero.
            const uint32_t pixel = uint32_t{in[0]} << layout.red_shift |
                                   uint32_t{in[1]} << layout.green_shift |
                                   uint32_t{in[2]} << layout.blue_shift;
            if (layout.msb_first) {
                out[0] = static_cast<uint8_t>(pixel >> 24);
                out[1] = static_cast<uint8_t>(pixel >> 16);
                out[2] = static_cast<uint8_t>(pixel >> 8);
                out[3] = static_cast<uint8_t>(pixel);
            } else {
                std::memcpy(out, &pixel, 4);
                // A big-endian host has just stored the highest byte first. Swapping the outer and
                // the inner pair puts the lowest first, as the layout asks.
                if constexpr (std::endian::native == std::endian::big) {
                    std::swap(out[0], out[3]);
                    std::swap(out[1], out[2]);
                }
            }
        }
    }
}

}  // namespace tarn::platform::x11
