#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/png_codec.h"
#include "base/rgba_image.h"

namespace tarn::base {

// Bytes of one PNG scanline: the filter-type byte, then the row's pixels.
size_t png_scanline_size(uint32_t width, PngColor color);

// Turns rows of a picture into PNG scanlines, one after another; rows may be taken in any
// slice, since a row's filter only looks at the picture's row above it.
class PngScanlineWriter {
  public:
    PngScanlineWriter(const RgbaView& image, const PngOptions& options);

    // Writes rows [first, first + count) to `out`, which holds count * png_scanline_size bytes.
    void write(uint32_t first, uint32_t count, uint8_t* out);

  private:
    // Row `y` in the file's colour type: the picture's own bytes for RGBA, a packed copy in
    // `storage` for RGB.
    const uint8_t* packed_row(uint32_t y, std::vector<uint8_t>& storage) const;

    const RgbaView& image_;
    PngOptions options_;
    size_t row_bytes_;
    size_t pixel_bytes_;
    std::vector<uint8_t> above_storage_;
    std::vector<uint8_t> row_storage_;
    // One filtered candidate per filter type, for the adaptive choice.
    std::vector<uint8_t> candidates_;
};

}  // namespace tarn::base
