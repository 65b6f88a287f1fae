/*
 * Decodes a BMP held in memory into a top-down RGBA image. Header fields are checked first, then
 * the total length, and pixels are copied only once both match. The first mismatch ends the read
 * with a message saying which check failed.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/rgba_image.h"

namespace tarn::overlay::testing {

// Reads a 24-bit bottom-up BMP of exactly the form the overlays write and refuses anything else:
// a wrong size field, a header value other than the one expected, padding that is not zero, a
// byte too many or too few.
using ReadBmp = base::RgbaImage;

inline Result<base::RgbaImage> read_bmp_strictly(std::span<const uint8_t> file) {
    const auto u16 = [&](size_t at) { return uint32_t{file[at]} | uint32_t{file[at + 1]} << 8; };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    // Has to come before the header reads, because the lambdas index the span without a bounds
    // check and the last field ends at byte 54.
    if (file.size() < 54) return fail("shorter than the headers");
    if (file[0] != 'B' || file[1] != 'M') return fail("no BM signature");
    if (u32(2) != file.size()) return fail("file size field " + std::to_string(u32(2)));
    if (u16(6) != 0 || u16(8) != 0) return fail("reserved fields set");
    if (u32(10) != 54 || u32(14) != 40) return fail("unexpected header sizes");
    const uint32_t width = u32(18), height = u32(22);
    // A height with its top bit set is negative as a signed field, which BMP uses for top-down
    // rows.
    if (width == 0 || height == 0 || height > 0x7FFFFFFF) return fail("bad size");
    if (u16(26) != 1 || u16(28) != 24 || u32(30) != 0) return fail("not uncompressed 24-bit");
    // Rows are padded to a multiple of four bytes: width 3 has 9 pixel bytes and gives 12 / 4 * 4
    // = 12.
    const uint64_t stride = (uint64_t{width} * 3 + 3) / 4 * 4;
    if (u32(34) != stride * height) return fail("pixel data size field " + std::to_string(u32(34)));
    if (u32(38) != 2835 || u32(42) != 2835 || u32(46) != 0 || u32(50) != 0) {
        return fail("unexpected resolution or palette");
    }
    if (file.size() != 54 + stride * height) return fail("pixel data of the wrong length");
    base::RgbaImage image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    for (uint32_t r = 0; r < height; ++r) {
        const uint8_t* row = file.data() + 54 + r * stride;
        for (uint64_t pad = uint64_t{width} * 3; pad < stride; ++pad) {
            if (row[pad] != 0)
                return fail("padding byte not zero in file row " + std::to_string(r));
        }
        // File row 0 is the bottom of the picture, so with height 3 it lands in output row 2.
        uint8_t* out = image.rgba.data() + size_t{height - 1 - r} * width * 4;
        for (uint32_t x = 0; x < width; ++x) {
            // BMP stores blue, green, red.
            out[x * 4] = row[x * 3 + 2];
            out[x * 4 + 1] = row[x * 3 + 1];
            out[x * 4 + 2] = row[x * 3];
            out[x * 4 + 3] = 255;
        }
    }
    return image;
}

}  // namespace tarn::overlay::testing
