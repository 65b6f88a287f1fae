#include "scrolling/pixel_measures.h"

#include <gtest/gtest.h>

#include <vector>

#include "scrolling/analysis_test_images.h"

namespace tarn::scrolling {
namespace {

using testing::make_frame;
using testing::Rgb;
using testing::set_pixel;
using testing::solid_frame;

TEST(Luma, WeighsChannelsInSinglePrecision) {
    const uint8_t red[] = {255, 0, 0, 255};
    const uint8_t green[] = {0, 255, 0, 255};
    const uint8_t blue[] = {0, 0, 255, 0};
    const uint8_t grey[] = {170, 170, 170, 255};
    EXPECT_EQ(luma(red), 0.2126f * 255.0f);
    EXPECT_EQ(luma(green), 0.7152f * 255.0f);
    EXPECT_EQ(luma(blue), 0.0722f * 255.0f);
    EXPECT_EQ(luma(grey), 170.0f);
}

TEST(PixelGradient, AddsLeftAndUpperTermsWhereTheyExist) {
    // Black everywhere except (1, 1), which is white: left and upper neighbours both differ.
    Frame frame = solid_frame(3, 3, {0, 0, 0});
    set_pixel(frame, 1, 1, {255, 255, 255});
    set_pixel(frame, 1, 0, {10, 20, 30});
    set_pixel(frame, 0, 1, {1, 2, 3});

    EXPECT_EQ(pixel_gradient(frame, 0, 0), 0u);
    EXPECT_EQ(pixel_gradient(frame, 1, 0), 60u);  // top row: left term only
    EXPECT_EQ(pixel_gradient(frame, 0, 1), 6u);   // left column: upper term only
    EXPECT_EQ(pixel_gradient(frame, 1, 1), (254u + 253u + 252u) + (245u + 235u + 225u));
    EXPECT_EQ(pixel_gradient(frame, 2, 1), 765u);

    Frame extreme = solid_frame(2, 2, {0, 0, 0});
    set_pixel(extreme, 1, 1, {255, 255, 255});
    EXPECT_EQ(pixel_gradient(extreme, 1, 1), 6u * 255u);
}

// The columns row_similarity looks at, found by changing one column at a time by an amount
// that breaks the pixel match but not the gradient match.
std::vector<uint32_t> sampled_columns(uint32_t width, uint32_t* samples) {
    const Frame a = solid_frame(width, 1, {100, 100, 100});
    std::vector<uint32_t> columns;
    for (uint32_t x = 0; x < width; ++x) {
        Frame b = a;
        set_pixel(b, x, 0, {130, 100, 100});
        const double s = row_similarity(a, 0, b, 0, width);
        if (s < 1.0) {
            columns.push_back(x);
            *samples = static_cast<uint32_t>(0.5 / (1.0 - s) + 0.5);
        }
    }
    return columns;
}

TEST(RowSimilarity, SamplesTheMiddleWindowOfWideRows) {
    struct Case {
        uint32_t width;
        uint32_t first;
        uint32_t last;
        uint32_t step;
    };
    for (const Case& c : {Case{1000, 20, 696, 4}, Case{47, 0, 46, 1}, Case{48, 1, 33, 1},
                          Case{10, 0, 9, 1}, Case{1, 0, 0, 1}}) {
        SCOPED_TRACE(c.width);
        std::vector<uint32_t> expected;
        for (uint32_t x = c.first; x <= c.last; x += c.step) expected.push_back(x);
        uint32_t samples = 0;
        EXPECT_EQ(sampled_columns(c.width, &samples), expected);
        EXPECT_EQ(samples, expected.size());
    }
}

TEST(RowSimilarity, ChannelAndGradientMatchesAreStrict) {
    struct Case {
        Rgb second_pixel;
        double expected;
    };
    // Two-pixel rows: the first pixel always matches; the second differs from black by the
    // given channels, and its gradient is the sum of them.
    const Case cases[] = {
        {{19, 0, 0}, 1.0},    {{0, 20, 0}, 0.75},  {{19, 19, 11}, 1.0},
        {{19, 19, 12}, 0.75}, {{20, 19, 11}, 0.5}, {{0, 0, 50}, 0.5},
    };
    const Frame a = solid_frame(2, 1, {0, 0, 0});
    for (const Case& c : cases) {
        Frame b = a;
        set_pixel(b, 1, 0, c.second_pixel);
        EXPECT_DOUBLE_EQ(row_similarity(a, 0, b, 0, 2), c.expected)
            << int(c.second_pixel.r) << "," << int(c.second_pixel.g) << ","
            << int(c.second_pixel.b);
    }
}

TEST(RowSimilarity, ClampsRowsAndColumnsIntoEachImage) {
    const Frame a =
        make_frame(40, 3, [](uint32_t x, uint32_t y) { return testing::noise_pixel(x, y); });
    // b's last row repeats a's last row; a row far below either image reads the last row.
    Frame b = make_frame(40, 2, [&](uint32_t x, uint32_t) { return testing::noise_pixel(x, 2); });
    EXPECT_DOUBLE_EQ(row_similarity(a, 99, b, 99, 40), row_similarity(a, 2, b, 1, 40));

    // A one-pixel image is compared at its only column for every sampled column.
    const Frame plain = solid_frame(40, 1, {7, 7, 7});
    const Frame dot = solid_frame(1, 1, {7, 7, 7});
    EXPECT_DOUBLE_EQ(row_similarity(plain, 0, dot, 0, 40), 1.0);
}

TEST(RowSimilarity, NothingToCompareScoresZero) {
    const Frame a = solid_frame(4, 4, {1, 2, 3});
    EXPECT_EQ(row_similarity(a, 0, a, 0, 0), 0.0);
    EXPECT_EQ(row_similarity(a, 0, Frame{}, 0, 4), 0.0);
    EXPECT_EQ(row_similarity(Frame{}, 0, a, 0, 4), 0.0);
    EXPECT_EQ(row_similarity(a, 3, a, 3, 4), 1.0);
}

}  // namespace
}  // namespace tarn::scrolling
