#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "analysis_test_images.h"
#include "fake_scrolling_desktop.h"

namespace tarn::scrolling::testing {

// Parts of a document as a viewer shows them, stacked by stack().

inline Frame text_section(uint32_t width, uint32_t rows, uint32_t seed) {
    return document_picture(width, rows, seed);
}

// A photograph: every pixel its own.
inline Frame picture_section(uint32_t width, uint32_t rows, uint32_t seed) {
    return make_frame(width, rows,
                      [seed](uint32_t x, uint32_t y) { return noise_pixel(x, y, seed); });
}

inline Frame blank_section(uint32_t width, uint32_t rows) {
    return solid_frame(width, rows, {250, 250, 245});
}

// A table whose rows are all alike: a rule and the same cells, every `period` rows.
inline Frame table_section(uint32_t width, uint32_t rows, uint32_t period) {
    const Frame row = document_picture(width, period, 99);
    return make_frame(width, rows, [&](uint32_t x, uint32_t y) {
        const uint32_t in_row = y % period;
        if (in_row == 0 || x % 160 == 0) return Rgb{90, 90, 110};
        const uint8_t* p = &row.rgba[(size_t{in_row} * width + x) * 4];
        return Rgb{p[0], p[1], p[2]};
    });
}

// A bar of its own colours, for a header or a footer.
inline Frame bar_section(uint32_t width, uint32_t rows, uint32_t seed) {
    return make_frame(width, rows, [seed](uint32_t x, uint32_t y) {
        if (y == 0 || x / 24 % 5 == 0) return Rgb{40, 40, 60};
        return Rgb{static_cast<uint8_t>(60 + seed * 30), static_cast<uint8_t>(120 + y),
                   static_cast<uint8_t>(noise_byte(x / 24, y / 6, seed))};
    });
}

inline Frame stack(std::initializer_list<Frame> sections) {
    Frame all{0, 0, {}};
    for (const Frame& section : sections) {
        all.width = section.width;
        all.height += section.height;
        all.rgba.insert(all.rgba.end(), section.rgba.begin(), section.rgba.end());
    }
    return all;
}

// Rows [first, first + count) of a picture.
inline Frame rows_of(const Frame& picture, uint32_t first, uint32_t count) {
    return window_onto(picture, first, count);
}

// The first `columns` columns of every row.
inline Frame left_columns(const Frame& picture, uint32_t columns) {
    Frame part{columns, picture.height, {}};
    for (uint32_t y = 0; y < picture.height; ++y) {
        const auto begin =
            picture.rgba.begin() + static_cast<ptrdiff_t>(size_t{y} * picture.width * 4);
        part.rgba.insert(part.rgba.end(), begin,
                         begin + static_cast<ptrdiff_t>(size_t{columns} * 4));
    }
    return part;
}

// Rows of `picture` that are not row for row those of `truth` (a missing, repeated or blended
// row shows as one), and the rows either has beyond the other.
inline uint32_t rows_unlike(const Frame& picture, const Frame& truth) {
    if (picture.width != truth.width) return std::max(picture.height, truth.height);
    const size_t stride = size_t{truth.width} * 4;
    uint32_t unlike = picture.height > truth.height ? picture.height - truth.height
                                                    : truth.height - picture.height;
    for (uint32_t y = 0; y < std::min(picture.height, truth.height); ++y) {
        unlike +=
            !std::equal(picture.rgba.begin() + y * stride, picture.rgba.begin() + (y + 1) * stride,
                        truth.rgba.begin() + y * stride);
    }
    return unlike;
}

}  // namespace tarn::scrolling::testing
