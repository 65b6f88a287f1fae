/*
 * Writes pictures as uncompressed 24-bit BMP and reads 24- and 32-bit ones back to RGBA. Header
 * fields go through little-endian byte helpers, so the host's byte order and alignment do not
 * matter. Both directions share one row padding rule and swap the file's blue-green-red order with
 * the red-green-blue order in memory. Decoding checks the header, then the size limits, then the
 * length of the pixel data before it allocates the picture, so its copy loops need no bounds
 * checks of their own.
 */
#include "base/bmp_codec.h"

#include <limits>

#include "base/format.h"

namespace tarn::base {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr uint32_t kCompressionRgb = 0;
constexpr int32_t kPixelsPerMetre72Dpi = 2835;

void put_u16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}
void put_u32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint16_t get_u16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}
uint32_t get_u32(const uint8_t* at) {
    return uint32_t{at[0]} | (uint32_t{at[1]} << 8) | (uint32_t{at[2]} << 16) |
           (uint32_t{at[3]} << 24);
}

// Rounds a row up to a multiple of four bytes: 5 pixels of 3 bytes are 15, stored as 16. The
// 64-bit parameters keep a 32-bit width from overflowing in the product.
uint64_t padded_stride(uint64_t width, uint64_t bytes_per_pixel) {
    return (width * bytes_per_pixel + 3) / 4 * 4;
}

}  // namespace

Result<std::vector<uint8_t>> encode_bmp(const RgbaView& image) {
    if (auto valid = check_view(image); !valid) return std::move(valid).take_error();
    const uint64_t stride = padded_stride(image.width, 3);
    const uint64_t file_size = kFileHeaderSize + kInfoHeaderSize + stride * image.height;
    // The format's width and height are signed 32-bit fields and its file size an unsigned one, so
    // anything larger would be stored as a wrapped value.
    if (image.width > uint32_t{std::numeric_limits<int32_t>::max()} ||
        image.height > uint32_t{std::numeric_limits<int32_t>::max()} ||
        file_size > std::numeric_limits<uint32_t>::max()) {
        return fail(
            fmt::format("picture of {}x{} pixels is too large for BMP", image.width, image.height));
    }

    // The zero fill also supplies the fields not set below: the reserved bytes 6 to 9 and the two
    // colour counts that end the info header.
    std::vector<uint8_t> out(file_size, 0);
    uint8_t* header = out.data();
    header[0] = 'B';
    header[1] = 'M';
    put_u32(header + 2, static_cast<uint32_t>(file_size));
    // Pixels start right after the headers, at 14 + 40 = 54, as a 24-bit picture has no palette.
    put_u32(header + 10, kFileHeaderSize + kInfoHeaderSize);
    uint8_t* info = header + kFileHeaderSize;
    put_u32(info + 0, kInfoHeaderSize);
    put_u32(info + 4, image.width);
    put_u32(info + 8, image.height);  // positive: bottom-up
    put_u16(info + 12, 1);            // planes
    put_u16(info + 14, 24);           // bits per pixel
    put_u32(info + 16, kCompressionRgb);
    put_u32(info + 20, static_cast<uint32_t>(stride * image.height));
    put_u32(info + 24, kPixelsPerMetre72Dpi);
    put_u32(info + 28, kPixelsPerMetre72Dpi);

    uint8_t* pixels = info + kInfoHeaderSize;
    const size_t source_stride = size_t{image.width} * 4;
    for (uint32_t y = 0; y < image.height; ++y) {
        // The first stored row is the bottom one: with height 3, y = 0 reads source row 2.
        const uint8_t* source = image.rgba.data() + source_stride * (image.height - 1 - y);
        uint8_t* target = pixels + stride * y;
        for (uint32_t x = 0; x < image.width; ++x, source += 4, target += 3) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
        }
        // The padding bytes stay 0 from the allocation.
    }
    return out;
}

Result<DecodedImage> decode_bmp(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
    // Asking for both headers at once keeps the fixed-offset reads below inside the data.
    if (bytes.size() < kFileHeaderSize + kInfoHeaderSize || bytes[0] != 'B' || bytes[1] != 'M') {
        return fail("invalid BMP: header is missing or truncated");
    }
    const uint8_t* info = bytes.data() + kFileHeaderSize;
    const uint32_t pixel_offset = get_u32(bytes.data() + 10);
    const uint32_t info_size = get_u32(info);
    // 40 is BITMAPINFOHEADER; 52, 56, 108 and 124 extend it with the same first fields.
    if (info_size < kInfoHeaderSize || info_size > 124) {
        return fail(fmt::format("invalid BMP: unsupported header size {}", info_size));
    }
    const auto width = static_cast<int32_t>(get_u32(info + 4));
    const auto height = static_cast<int32_t>(get_u32(info + 8));
    const uint16_t planes = get_u16(info + 12);
    const uint16_t bits = get_u16(info + 14);
    const uint32_t compression = get_u32(info + 16);
    if (planes != 1) return fail("invalid BMP: plane count is not 1");
    if (compression != kCompressionRgb || (bits != 24 && bits != 32)) {
        return fail(fmt::format(
            "invalid BMP: only uncompressed 24- and 32-bit pictures are supported (got {} bits, "
            "compression {})",
            bits, compression));
    }
    // A negative height is valid and means top-down rows, but the minimum value is refused, as it
    // has no positive counterpart in 32 bits.
    if (width <= 0 || height == 0 || height == std::numeric_limits<int32_t>::min()) {
        return fail(fmt::format("invalid BMP: bad size {}x{}", width, height));
    }
    const bool top_down = height < 0;
    const uint64_t rows = top_down ? uint64_t(-int64_t{height}) : uint64_t(height);
    if (auto size = check_decode_size(uint64_t(width), rows, limits); !size) {
        return std::move(size).take_error();
    }
    const uint64_t bytes_per_pixel = bits / 8;
    const uint64_t stride = padded_stride(uint64_t(width), bytes_per_pixel);
    // The offset is compared with the data size before the subtraction, which could otherwise
    // wrap. Dividing by the stride, at least 4 because the width is positive, avoids an
    // overflowing product. The last row must have its padding too: a 1x2 picture of 24 bits has
    // stride 4 and needs 8 bytes after the offset.
    if (pixel_offset < kFileHeaderSize + info_size || pixel_offset > bytes.size() ||
        (bytes.size() - pixel_offset) / stride < rows) {
        return fail("invalid BMP: pixel data is truncated");
    }

    DecodedImage decoded;
    decoded.has_alpha = false;
    decoded.image.width = static_cast<uint32_t>(width);
    decoded.image.height = static_cast<uint32_t>(rows);
    decoded.image.rgba.resize(size_t{decoded.image.width} * rows * 4);
    uint8_t* target = decoded.image.rgba.data();
    for (uint64_t y = 0; y < rows; ++y) {
        // The output is top-down either way, so a bottom-up file of 3 rows gives its stored row 2
        // first.
        const uint64_t stored_row = top_down ? y : rows - 1 - y;
        const uint8_t* source = bytes.data() + pixel_offset + stride * stored_row;
        // Only the pixel bytes are stepped over here; row padding is skipped because source is
        // computed afresh from the stride for each row.
        for (int32_t x = 0; x < width; ++x, source += bytes_per_pixel, target += 4) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            target[3] = 255;
        }
    }
    return decoded;
}

}  // namespace tarn::base
