/*
 * Converts between RGBA pixels and WebP through libwebp. The two public encoders only build a
 * configuration; the shared encode_webp checks the view, copies it into a WebPPicture and gathers
 * the output in a vector through the append_bytes callback. Decoding reads the header first and
 * holds it against the limits, and only then allocates the pixels and fills them. Library codes
 * are turned into message text by the describe overloads.
 */
#include "base/webp_codec.h"

#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <new>

#include "base/format.h"

namespace tarn::base {
namespace {

const char* describe(WebPEncodingError error) {
    switch (error) {
        case VP8_ENC_ERROR_OUT_OF_MEMORY:
            return "out of memory";
        case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
            return "out of memory for the bitstream";
        case VP8_ENC_ERROR_NULL_PARAMETER:
            return "missing parameter";
        case VP8_ENC_ERROR_INVALID_CONFIGURATION:
            return "invalid configuration";
        case VP8_ENC_ERROR_BAD_DIMENSION:
            return "bad picture dimensions";
        case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
            return "partition 0 overflow";
        case VP8_ENC_ERROR_PARTITION_OVERFLOW:
            return "partition overflow";
        case VP8_ENC_ERROR_BAD_WRITE:
            return "write failed";
        case VP8_ENC_ERROR_FILE_TOO_BIG:
            return "file too big";
        case VP8_ENC_ERROR_USER_ABORT:
            return "aborted";
        default:
            return "unknown error";
    }
}

const char* describe(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY:
            return "out of memory";
        case VP8_STATUS_INVALID_PARAM:
            return "invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR:
            return "corrupt data";
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            return "unsupported feature";
        case VP8_STATUS_SUSPENDED:
            return "decoding suspended";
        case VP8_STATUS_USER_ABORT:
            return "aborted";
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return "truncated data";
        default:
            return "unknown error";
    }
}

// libwebp calls this with successive pieces of the file, so they are appended in order. Returning
// 0 stops the encoder, which then reports a failed write. The allocation failure is caught here
// because an exception must not unwind through the library's C frames. custom_ptr has to point at
// the output vector, as encode_webp arranges.
int append_bytes(const uint8_t* data, size_t size, const WebPPicture* picture) {
    auto* out = static_cast<std::vector<uint8_t>*>(picture->custom_ptr);
    try {
        out->insert(out->end(), data, data + size);
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

Result<std::vector<uint8_t>> encode_webp(const RgbaView& image, const WebPConfig& config) {
    if (auto valid = check_view(image); !valid) return std::move(valid).take_error();
    // Passing this also keeps the int conversions below in range: the longest row is 16383 * 4 =
    // 65532 bytes.
    if (image.width > WEBP_MAX_DIMENSION || image.height > WEBP_MAX_DIMENSION) {
        return fail(
            fmt::format("picture of {}x{} pixels is too large for WebP (at most {} per side)",
                        image.width, image.height, WEBP_MAX_DIMENSION));
    }

    WebPPicture picture;
    // Must come before any field is set, since it resets the whole structure.
    if (!WebPPictureInit(&picture)) return fail("WebP encoding failed: cannot set up the encoder");
    // Has to be set before the import, which otherwise converts to YUV with reduced chroma, and
    // the lossless path could not give the exact pixels back.
    picture.use_argb = 1;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    // The import allocates the picture's own copy of the pixels, so from here on every exit has to
    // free it.
    if (!WebPPictureImportRGBA(&picture, image.rgba.data(), static_cast<int>(image.width * 4))) {
        WebPPictureFree(&picture);
        return fail("WebP encoding failed: out of memory");
    }

    std::vector<uint8_t> out;
    picture.writer = append_bytes;
    // The encoder writes through this pointer, so the vector must outlive the WebPEncode call.
    picture.custom_ptr = &out;
    const bool encoded = WebPEncode(&config, &picture) != 0;
    // The code is saved and the picture freed before the outcome is looked at, so success and
    // failure release it alike.
    const WebPEncodingError error = picture.error_code;
    WebPPictureFree(&picture);
    if (!encoded) return fail(fmt::format("WebP encoding failed: {}", describe(error)));
    return out;
}

}  // namespace

Result<std::vector<uint8_t>> encode_webp_lossless(const RgbaView& image) {
    WebPConfig config;
    // Level 0: method 0 and the least effort. The one-call lossless encoder uses a far slower
    // setting, which costs seconds on a large screenshot.
    if (!WebPConfigInit(&config) || !WebPConfigLosslessPreset(&config, 0)) {
        return fail("WebP encoding failed: cannot set up the encoder");
    }
    // Keep the colour under fully transparent pixels, so the file decodes to the same bytes.
    config.exact = 1;
    return encode_webp(image, config);
}

Result<std::vector<uint8_t>> encode_webp_lossy(const RgbaView& image, float quality) {
    WebPConfig config;
    // The library rejects a configuration whose quality is out of range, so 150 is passed as 100
    // and -5 as 0.
    if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, std::clamp(quality, 0.0F, 100.0F))) {
        return fail("WebP encoding failed: cannot set up the encoder");
    }
    return encode_webp(image, config);
}

Result<DecodedImage> decode_webp(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
    WebPBitstreamFeatures features;
    // Parses only the header, so a file with good features can still fail in the full decode
    // below.
    const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    if (status != VP8_STATUS_OK) return fail(fmt::format("invalid WebP: {}", describe(status)));
    if (features.has_animation) return fail("invalid WebP: animations are not supported");
    // The sides are signed; a negative one would turn into a huge number in the unsigned casts
    // below.
    if (features.width <= 0 || features.height <= 0) return fail("invalid WebP: empty picture");
    if (auto size = check_decode_size(static_cast<uint64_t>(features.width),
                                      static_cast<uint64_t>(features.height), limits);
        !size) {
        return std::move(size).take_error();
    }

    DecodedImage decoded;
    // The pixels are RGBA either way; for a file without alpha they come out opaque, and this flag
    // is what tells the two apart.
    decoded.has_alpha = features.has_alpha != 0;
    decoded.image.width = static_cast<uint32_t>(features.width);
    decoded.image.height = static_cast<uint32_t>(features.height);
    decoded.image.rgba.resize(size_t{decoded.image.width} * decoded.image.height * 4);
    // Size and stride must describe the same buffer, or the call returns null: 100x50 pixels need
    // 20000 bytes at a stride of 400. On failure the partly filled picture is dropped.
    if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), decoded.image.rgba.data(),
                           decoded.image.rgba.size(),
                           static_cast<int>(decoded.image.width * 4)) == nullptr) {
        return fail("invalid WebP: corrupt or truncated data");
    }
    return decoded;
}

}  // namespace tarn::base
