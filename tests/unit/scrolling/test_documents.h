#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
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

// Lines of text that differ only in a number, as a terminal shows a numbered log or a list
// its items: every line `line_rows` high, the same words, then `first + i` in a small digit
// face. Only a few columns tell one line from the next.
inline Frame numbered_lines_section(uint32_t width, uint32_t lines, uint32_t first = 1,
                                    uint32_t line_rows = 13) {
    // 3 x 5 digits, each row of a digit three bits, the leftmost the highest.
    static constexpr uint8_t kDigits[10][5] = {
        {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
        {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};
    constexpr uint32_t kWordsEnd = 70, kNumberStart = 78, kScale = 2, kDigitWidth = 8;
    return make_frame(width, lines * line_rows, [&](uint32_t x, uint32_t y) {
        const Rgb paper{255, 255, 255}, ink{30, 30, 30};
        const uint32_t line = y / line_rows, row = y % line_rows;
        // The words: the same ink in every line.
        if (x >= 4 && x < kWordsEnd && row >= 3 && row < 10) {
            return noise_byte(x, row, 77) % 3 == 0 ? ink : paper;
        }
        if (x < kNumberStart || row < 2 || row >= 2 + 5 * kScale) return paper;
        const std::string number = std::to_string(first + line);
        const uint32_t digit = (x - kNumberStart) / kDigitWidth;
        const uint32_t column = (x - kNumberStart) % kDigitWidth / kScale;
        if (digit >= number.size() || column >= 3) return paper;
        const uint8_t bits = kDigits[number[digit] - '0'][(row - 2) / kScale];
        return (bits >> (2 - column)) & 1 ? ink : paper;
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
