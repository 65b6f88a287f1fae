#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "base/rgba_image.h"

namespace tarn::test {

struct StrictPng {
    base::RgbaImage image;  // RGBA8; pictures without alpha read as opaque
    int color_type = 0;     // as stored in IHDR
};

// Reads a PNG the way the strictest readers do: every chunk's length, type and CRC checked by
// hand (IHDR first, IEND last, nothing after it), then decoded by libpng with its default CRC
// handling, which refuses a bad checksum on any critical chunk. Any doubt is an error.
Result<StrictPng> read_png_strictly(std::span<const uint8_t> bytes);

}  // namespace tarn::test
