#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "base/rgba_image.h"

namespace tarn::base {

enum class ImageFormat { unknown, png, jpeg, webp, bmp };

// Recognises a format by its leading bytes, never by a file name.
ImageFormat sniff_image_format(std::span<const uint8_t> bytes);

// PNG, JPEG, WebP or BMP to RGBA8, the format recognised from the content. The header's size is
// checked against `limits` before any pixel memory is taken.
Result<DecodedImage> decode_image(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});

}  // namespace tarn::base
