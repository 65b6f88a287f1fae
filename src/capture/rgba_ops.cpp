/*
 * Basic operations on RGBA pictures: checking, filling, cropping and drawing one over another.
 * Only drawing clips; cropping and filling trust their arguments, so callers must check sizes and
 * blocks first. Rows are packed without padding, which makes a row's stride its width times 4.
 */
#include "capture/rgba_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarn::capture {

namespace {

// Opaque pixels are copied and fully transparent ones leave the target alone, so only partial
// alpha needs arithmetic.
void blend_pixel(uint8_t* dst, const uint8_t* src) {
    const uint8_t src_alpha = src[3];
    if (src_alpha == 255) {
        std::memcpy(dst, src, 4);
        return;
    }
    if (src_alpha == 0) return;
    // Straight (not premultiplied) alpha, as the pictures are stored.
    const float sa = src_alpha / 255.0f;
    const float da = dst[3] / 255.0f;
    // Never 0, since the source alpha is at least 1 here, so the division below is sound. White at
    // alpha 128 over opaque black gives an alpha of 1 and 128 in each colour channel.
    const float out_alpha = sa + da * (1.0f - sa);
    for (int c = 0; c < 3; ++c) {
        const float value = (src[c] * sa + dst[c] * da * (1.0f - sa)) / out_alpha;
        dst[c] = static_cast<uint8_t>(std::clamp(std::round(value), 0.0f, 255.0f));
    }
    dst[3] = static_cast<uint8_t>(std::clamp(std::round(out_alpha * 255.0f), 0.0f, 255.0f));
}

}  // namespace

bool is_well_formed(const platform::RgbaImage& image) {
    const auto size = platform::rgba_byte_size(image.width, image.height);
    return size && image.rgba.size() == *size;
}

platform::RgbaImage make_canvas(uint32_t width, uint32_t height, uint8_t fill) {
    platform::RgbaImage canvas;
    canvas.width = width;
    canvas.height = height;
    // Widened before multiplying, so that the product is not made in 32 bits.
    canvas.rgba.assign(static_cast<size_t>(width) * height * 4, fill);
    return canvas;
}

platform::RgbaImage crop(const platform::RgbaImage& source, uint32_t x, uint32_t y, uint32_t width,
                         uint32_t height) {
    platform::RgbaImage piece;
    piece.width = width;
    piece.height = height;
    piece.rgba.resize(static_cast<size_t>(width) * height * 4);
    const size_t source_stride = static_cast<size_t>(source.width) * 4;
    const size_t row_bytes = static_cast<size_t>(width) * 4;
    for (uint32_t row = 0; row < height; ++row) {
        // The row sum is widened as well, so y + row cannot wrap.
        const uint8_t* from = source.rgba.data() + (static_cast<size_t>(y) + row) * source_stride +
                              static_cast<size_t>(x) * 4;
        std::memcpy(piece.rgba.data() + row * row_bytes, from, row_bytes);
    }
    return piece;
}

void draw_over(platform::RgbaImage& canvas, const platform::RgbaImage& piece, int64_t x,
               int64_t y) {
    // Clipped once, in 64 bits, so the pixel loop needs no bounds test. A piece 100 wide at x =
    // -30 starts at canvas column 0 with its own column 30 and ends before column 70.
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(x + piece.width, canvas.width);
    const int64_t bottom = std::min<int64_t>(y + piece.height, canvas.height);
    if (left >= right || top >= bottom) return;

    const size_t canvas_stride = static_cast<size_t>(canvas.width) * 4;
    const size_t piece_stride = static_cast<size_t>(piece.width) * 4;
    for (int64_t row = top; row < bottom; ++row) {
        uint8_t* dst = canvas.rgba.data() + static_cast<size_t>(row) * canvas_stride +
                       static_cast<size_t>(left) * 4;
        const uint8_t* src = piece.rgba.data() + static_cast<size_t>(row - y) * piece_stride +
                             static_cast<size_t>(left - x) * 4;
        for (int64_t column = left; column < right; ++column, dst += 4, src += 4) {
            blend_pixel(dst, src);
        }
    }
}

}  // namespace tarn::capture
