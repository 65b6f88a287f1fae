#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "base/rgba_image.h"
#include "capture/temp_capture.h"

namespace tarn::overlay {

// Sizes of an uncompressed 24-bit BMP, in 64 bits; the header holds them in 32.
struct BmpLayout {
    uint64_t stride = 0;       // bytes per row, padded to a multiple of 4
    uint64_t pixel_bytes = 0;  // stride × height
    uint64_t file_bytes = 0;   // 54 + pixel_bytes
};

// Fails with "BMP pixel data is too large" or "BMP file is too large" when a size does not fit
// the header's 32-bit field.
Result<BmpLayout> bmp_layout(uint32_t width, uint32_t height);

// The picture as a BMP, bottom row first, blue-green-red, alpha dropped, through one reused row
// buffer and an 8192-byte write buffer.
Status write_bmp(const base::RgbaView& picture, const capture::ByteSink& sink);

// Every character but ASCII letters, digits and "-" becomes one "_".
std::string sanitize_overlay_label(const std::string& label);

// "overlay-{session}-{sanitised label}.bmp".
std::string overlay_bmp_name(uint64_t session, const std::string& label);

// A file name that overlay_bmp_name could have made.
bool is_overlay_bmp_name(const std::string& name);

}  // namespace tarn::overlay
