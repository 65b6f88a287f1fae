#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tarn::capture {

// The editor's rendering (a PNG or any picture the decoders read) encoded as `format` for a file
// the user saves, for the formats the web view's canvas cannot encode: "jpg" is JPEG and "webp"
// lossy WebP, both at `quality` (1 to 100, clamped); "png" is PNG. The automatic save keeps its
// own lossless WebP. Errors: the picture cannot be read, an unknown format, or the encoder's.
Result<std::vector<uint8_t>> encode_export_image(std::span<const uint8_t> picture,
                                                 std::string_view format, uint8_t quality);

}  // namespace tarn::capture
