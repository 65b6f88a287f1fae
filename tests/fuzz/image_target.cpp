// The picture decoders behind decode_image, from small files of each format and layout.
#include <zlib.h>

#include <cstring>

#include "base/bmp_codec.h"
#include "base/image_decode.h"
#include "base/jpeg_codec.h"
#include "base/png_codec.h"
#include "base/webp_codec.h"
#include "fuzz_target.h"

namespace tarn::fuzz {
namespace {

// A mutated PNG nearly always fails its chunk checksums first; with them recomputed, the
// mutation reaches the header and pixel data behind them.
std::string with_png_checksums_mended(std::string png) {
    for (size_t at = 8; png.size() - at >= 12;) {
        const auto* p = reinterpret_cast<const uint8_t*>(png.data() + at);
        const uint32_t length = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | p[2] << 8 | p[3];
        if (length > png.size() - at - 12) break;
        const uint32_t crc = static_cast<uint32_t>(crc32_z(0, p + 4, size_t{length} + 4));
        for (int i = 0; i < 4; ++i) {
            png[at + 8 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
        }
        at += size_t{length} + 12;
    }
    return png;
}

void decode(const std::string& input) {
    const std::span bytes(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    // Small limits keep forged sizes from spending the loop's time on allocation.
    const base::DecodeLimits limits{.max_side = 4096, .max_rgba_bytes = uint64_t{16} << 20};
    auto decoded = base::decode_image(bytes, limits);
    if (!decoded) {
        require(!decoded.error().empty(), "decode errors have a text");
        return;
    }
    const base::RgbaImage& image = decoded->image;
    require(image.width > 0 && image.height > 0, "a decoded picture has pixels");
    require(image.rgba.size() == size_t{image.width} * image.height * 4,
            "the pixel buffer matches the sides");
}

void run(const std::string& input) {
    decode(input);
    if (input.size() > 8 && std::memcmp(input.data(), "\x89PNG\r\n\x1a\n", 8) == 0) {
        decode(with_png_checksums_mended(input));
    }
}

std::string text_of(const Result<std::vector<uint8_t>>& bytes) {
    require(bytes.ok(), "seed pictures encode");
    return {bytes->begin(), bytes->end()};
}

std::vector<std::string> seeds() {
    base::RgbaImage picture{5, 3, std::vector<uint8_t>(5 * 3 * 4)};
    for (size_t i = 0; i < picture.rgba.size(); ++i) picture.rgba[i] = static_cast<uint8_t>(i * 37);
    const base::RgbaView view = base::view_of(picture);
    return {
        text_of(base::encode_png(view)),
        text_of(base::encode_png(view, {base::PngFilter::adaptive, base::PngColor::rgb})),
        text_of(base::encode_jpeg(view, 80)),
        text_of(base::encode_webp_lossless(view)),
        text_of(base::encode_bmp(view)),
    };
}

}  // namespace

FuzzTarget image_target() {
    return {"images", seeds(), false, run};
}

}  // namespace tarn::fuzz
