#pragma once

#include <cstdint>

#include "platform/screen_image.h"

namespace tarn::capture {

// True when the picture is not empty and holds exactly width * height * 4 bytes; pictures from the
// platform are checked before anything reads them.
bool is_well_formed(const platform::RgbaImage& image);
inline constexpr const char* kMalformedPictureText =
    "the picture is empty or its pixels do not match its size";

// A width x height picture with every byte set to `fill` (0: transparent black, 255: opaque
// white). The caller has checked the size with platform::rgba_byte_size.
platform::RgbaImage make_canvas(uint32_t width, uint32_t height, uint8_t fill);

// Copies the width x height block at (x, y); the block must lie inside `source`.
platform::RgbaImage crop(const platform::RgbaImage& source, uint32_t x, uint32_t y, uint32_t width,
                         uint32_t height);

// Draws `piece` with its top-left corner at (x, y) of `canvas`, source over destination by
// alpha, clipped to the canvas.
void draw_over(platform::RgbaImage& canvas, const platform::RgbaImage& piece, int64_t x, int64_t y);

}  // namespace tarn::capture
