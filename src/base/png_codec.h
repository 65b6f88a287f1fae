#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "base/rgba_image.h"

namespace tarn::base {

enum class PngFilter {
    none,      // filter type 0 on every row: quickest
    adaptive,  // each row takes the filter the encoder's heuristic picks: smaller
};

enum class PngColor {
    rgba,  // 8-bit RGBA
    rgb,   // 8-bit RGB, the alpha bytes of the input dropped
};

// Every PNG is written non-interlaced with zlib level 1 (the fast preset), no colour profile and
// no metadata; only the row filter and the colour type vary.
struct PngOptions {
    PngFilter filter = PngFilter::none;
    PngColor color = PngColor::rgba;
};

Result<std::vector<uint8_t>> encode_png(const RgbaView& image, const PngOptions& options = {});

// Any PNG colour type and bit depth, to RGBA8. Truncated or corrupt data is an error.
Result<DecodedImage> decode_png(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});

}  // namespace tarn::base
