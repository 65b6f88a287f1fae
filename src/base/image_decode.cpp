/*
 * Chooses a decoder by the leading bytes of the data and hands it the bytes and limits unchanged.
 * Recognition looks at signatures alone, so damage further in is found by the chosen decoder,
 * whose error is passed on as it is.
 */
#include "base/image_decode.h"

#include <algorithm>
#include <array>

#include "base/bmp_codec.h"
#include "base/jpeg_codec.h"
#include "base/png_codec.h"
#include "base/webp_codec.h"

namespace tarn::base {
namespace {

// The length test comes first, so input too short for the prefix answers false and is not read
// past its end.
bool starts_with(std::span<const uint8_t> bytes, std::span<const uint8_t> prefix, size_t at = 0) {
    return bytes.size() >= at + prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin() + static_cast<ptrdiff_t>(at));
}

constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::array<uint8_t, 3> kJpegSignature = {0xFF, 0xD8, 0xFF};
constexpr std::array<uint8_t, 4> kRiff = {'R', 'I', 'F', 'F'};
constexpr std::array<uint8_t, 4> kWebp = {'W', 'E', 'B', 'P'};
constexpr std::array<uint8_t, 2> kBmp = {'B', 'M'};

}  // namespace

ImageFormat sniff_image_format(std::span<const uint8_t> bytes) {
    if (starts_with(bytes, kPngSignature)) return ImageFormat::png;
    if (starts_with(bytes, kJpegSignature)) return ImageFormat::jpeg;
    // RIFF is a container other formats use too, so the tag at offset 8, after the four-byte size,
    // must match as well.
    if (starts_with(bytes, kRiff) && starts_with(bytes, kWebp, 8)) return ImageFormat::webp;
    // Two bytes are weak evidence; decode_bmp checks the rest of the header.
    if (starts_with(bytes, kBmp)) return ImageFormat::bmp;
    return ImageFormat::unknown;
}

Result<DecodedImage> decode_image(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
    if (bytes.empty()) return fail("no image data");
    switch (sniff_image_format(bytes)) {
        case ImageFormat::png:
            return decode_png(bytes, limits);
        case ImageFormat::jpeg:
            return decode_jpeg(bytes, limits);
        case ImageFormat::webp:
            return decode_webp(bytes, limits);
        case ImageFormat::bmp:
            return decode_bmp(bytes, limits);
        case ImageFormat::unknown:
            break;
    }
    return fail("unrecognised image format (expected PNG, JPEG, WebP or BMP)");
}

}  // namespace tarn::base
