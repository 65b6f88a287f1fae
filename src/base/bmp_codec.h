#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "base/rgba_image.h"

namespace tarn::base {

// An uncompressed 24-bit BMP (BITMAPINFOHEADER): rows bottom-up, each padded to a multiple of
// four bytes, 72 dpi. Alpha is dropped.
Result<std::vector<uint8_t>> encode_bmp(const RgbaView& image);

// Uncompressed 24- or 32-bit BMP, bottom-up or top-down, to RGBA8 (alpha 255: the fourth byte of
// a 32-bit BI_RGB pixel is unused by definition). Other depths and compressions are refused.
Result<DecodedImage> decode_bmp(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});

}  // namespace tarn::base
