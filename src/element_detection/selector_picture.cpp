/*
 * Derives two pictures from a screen copy: a dimmed one of the same size and a cut-out of one
 * rectangle. Both work on RGBA pixels of four bytes in rows without padding, and neither changes
 * its source, so a crop taken after dimming still has full brightness.
 */
#include "element_detection/selector_picture.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tarn::element_detection {
namespace {

constexpr unsigned kDimAlpha = 120;

constexpr std::array<uint8_t, 256> dim_table() {
    std::array<uint8_t, 256> table{};
    for (unsigned c = 0; c < 256; ++c) {
        // Adding 127 before the integer division rounds to the nearest: 200 gives 27127 / 255 =
        // 106, where plain truncation of 27000 / 255 would give 105.
        table[c] = static_cast<uint8_t>((c * (255 - kDimAlpha) + 127) / 255);
    }
    return table;
}

constexpr std::array<uint8_t, 256> kDimmed = dim_table();

}  // namespace

platform::RgbaImage dim_picture(const platform::RgbaImage& picture) {
    platform::RgbaImage dimmed;
    dimmed.width = picture.width;
    dimmed.height = picture.height;
    dimmed.rgba.resize(picture.rgba.size());
    const uint8_t* from = picture.rgba.data();
    uint8_t* to = dimmed.rgba.data();
    // Stops before an incomplete last pixel, so no read passes the end of the buffer.
    for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
        to[i] = kDimmed[from[i]];
        to[i + 1] = kDimmed[from[i + 1]];
        to[i + 2] = kDimmed[from[i + 2]];
        to[i + 3] = from[i + 3];
    }
    return dimmed;
}

Result<platform::RgbaImage> crop_picture(const platform::RgbaImage& picture,
                                         const platform::ScreenRect& area,
                                         const platform::ScreenRect& rect) {
    const int64_t left = std::max<int64_t>(rect.x, area.x);
    const int64_t top = std::max<int64_t>(rect.y, area.y);
    // The far limits come from the picture's own size, not the area's, because the copy reads the
    // picture's buffer. With the area at x -1920 and a picture 3840 wide, a rectangle at -2000 and
    // 200 wide keeps -1920 to -1800, which is 120 columns.
    const int64_t right =
        std::min<int64_t>(int64_t{rect.x} + rect.width, int64_t{area.x} + picture.width);
    const int64_t bottom =
        std::min<int64_t>(int64_t{rect.y} + rect.height, int64_t{area.y} + picture.height);
    if (right <= left || bottom <= top) return fail("Invalid region size");
    const auto bytes = platform::rgba_byte_size(static_cast<uint64_t>(right - left),
                                                static_cast<uint64_t>(bottom - top));
    if (!bytes) return fail("Invalid region size");

    platform::RgbaImage cropped;
    cropped.width = static_cast<uint32_t>(right - left);
    cropped.height = static_cast<uint32_t>(bottom - top);
    cropped.rgba.resize(*bytes);
    const size_t row_bytes = size_t{cropped.width} * 4;
    const size_t source_stride = size_t{picture.width} * 4;
    // Cannot be negative, since left was raised to at least area.x; the same holds for top in the
    // row below.
    const size_t first_column = static_cast<size_t>(left - area.x);
    for (uint32_t row = 0; row < cropped.height; ++row) {
        const size_t source_row = static_cast<size_t>(top - area.y) + row;
        std::memcpy(cropped.rgba.data() + row * row_bytes,
                    picture.rgba.data() + source_row * source_stride + first_column * 4, row_bytes);
    }
    return cropped;
}

}  // namespace tarn::element_detection
