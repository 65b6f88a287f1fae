/*
 * Converts an encoded picture by decoding it to RGBA and encoding those pixels again. The format
 * name is checked before the decoding, so an unknown one costs little, and the encoder choice can
 * treat whatever is neither jpg nor webp as PNG.
 */
#include "capture/export_encode.h"

#include <algorithm>

#include "base/format.h"
#include "base/image_decode.h"
#include "base/jpeg_codec.h"
#include "base/png_codec.h"
#include "base/webp_codec.h"

namespace tarn::capture {

Result<std::vector<uint8_t>> encode_export_image(std::span<const uint8_t> picture,
                                                 std::string_view format, uint8_t quality) {
    if (format != "png" && format != "jpg" && format != "webp") {
        return fail(fmt::format("Unknown export format: {}", format));
    }
    auto decoded = base::decode_image(picture);
    if (!decoded)
        return fail(fmt::format("Failed to read the exported picture: {}", decoded.error()));
    const base::RgbaView view{decoded->image.rgba, decoded->image.width, decoded->image.height};
    // Quality 0 becomes 1 and 250 becomes 100; the PNG branch does not use it.
    const int percent = std::clamp<int>(quality, 1, 100);
    auto encode = [&]() -> Result<std::vector<uint8_t>> {
        if (format == "jpg") return base::encode_jpeg(view, percent);
        if (format == "webp") return base::encode_webp_lossy(view, static_cast<float>(percent));
        // A picture without alpha is written as RGB, with no fourth channel.
        return base::encode_png(view,
                                {base::PngFilter::adaptive,
                                 decoded->has_alpha ? base::PngColor::rgba : base::PngColor::rgb});
    };
    auto encoded = encode();
    if (!encoded) return fail(fmt::format("Failed to encode image: {}", encoded.error()));
    return encoded;
}

}  // namespace tarn::capture
