#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "base/rgba_image.h"

namespace tarn::base {

// Lossless WebP with the fastest effort setting: every pixel comes back exactly, the colour values
// of transparent pixels included. WebP allows at most 16383 pixels per side.
Result<std::vector<uint8_t>> encode_webp_lossless(const RgbaView& image);

// Lossy WebP at `quality` (0 to 100, the encoder's own scale; clamped), with the encoder's default
// effort; transparency is kept in an alpha plane of its own.
Result<std::vector<uint8_t>> encode_webp_lossy(const RgbaView& image, float quality);

// A still WebP (lossy or lossless) to RGBA8; animations are refused.
Result<DecodedImage> decode_webp(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});

}  // namespace tarn::base
