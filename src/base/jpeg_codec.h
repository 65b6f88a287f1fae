#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "base/rgba_image.h"

namespace tarn::base {

// Baseline 8-bit RGB JPEG of an RGBA picture. The alpha bytes are dropped, not composited: a
// transparent pixel keeps its colour values. quality is 1..100; anything else is refused.
Result<std::vector<uint8_t>> encode_jpeg(const RgbaView& image, int quality);

// Greyscale or colour JPEG to RGBA8 with alpha 255. Truncated or corrupt data is an error rather
// than a picture padded with grey.
Result<DecodedImage> decode_jpeg(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});

}  // namespace tarn::base
