/*
 * Decodes a PNG held in memory to RGBA8 with libpng's simplified API: the header is read, its size
 * checked against the caller's limits, and only then are the pixels allocated and converted.
 */
#include <png.h>

#include <cstring>

#include "base/format.h"
#include "base/png_codec.h"

namespace tarn::base {

Result<DecodedImage> decode_png(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
    png_image reader;
    std::memset(&reader, 0, sizeof reader);
    reader.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&reader, bytes.data(), bytes.size())) {
        const std::string cause = reader.message;
        png_image_free(&reader);
        return fail(fmt::format("invalid PNG: {}", cause));
    }
    // Returning before the finishing call leaves libpng's read state allocated, so it is freed
    // here.
    if (auto size = check_decode_size(reader.width, reader.height, limits); !size) {
        png_image_free(&reader);
        return std::move(size).take_error();
    }

    DecodedImage decoded;
    decoded.has_alpha = (reader.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Asks libpng to convert the pixels to four bytes each; the buffer size and row stride below
    // both follow from it.
    reader.format = PNG_FORMAT_RGBA;
    decoded.image.width = reader.width;
    decoded.image.height = reader.height;
    decoded.image.rgba.resize(PNG_IMAGE_SIZE(reader));
    if (!png_image_finish_read(&reader, nullptr, decoded.image.rgba.data(),
                               static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(reader)), nullptr)) {
        const std::string cause = reader.message;
        png_image_free(&reader);
        return fail(fmt::format("invalid PNG: {}", cause));
    }
    png_image_free(&reader);
    return decoded;
}

}  // namespace tarn::base
