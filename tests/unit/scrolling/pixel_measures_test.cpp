/*
 * Pins exact results for two pixel measures: the weighted brightness of one RGBA pixel, and the
 * sum of absolute channel differences from its left and upper neighbours.
 */
#include "scrolling/pixel_measures.h"

#include <gtest/gtest.h>

#include "scrolling/analysis_test_images.h"

namespace tarn::scrolling {
namespace {

using testing::set_pixel;
using testing::solid_frame;

TEST(Luma, WeighsChannelsInSinglePrecision) {
    const uint8_t red[] = {255, 0, 0, 255};
    const uint8_t green[] = {0, 255, 0, 255};
    // Alpha is 0 here and 255 in the others, so a result that depended on alpha would fail.
    const uint8_t blue[] = {0, 0, 255, 0};
    const uint8_t grey[] = {170, 170, 170, 255};
    EXPECT_EQ(luma(red), 0.2126f * 255.0f);
    EXPECT_EQ(luma(green), 0.7152f * 255.0f);
    EXPECT_EQ(luma(blue), 0.0722f * 255.0f);
    // Must come out exact: the right-trim tests refuse a strip of luma 170 and accept 171.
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
    // The white left neighbour gives 3 x 255 = 765; the black upper one adds 0.
    EXPECT_EQ(pixel_gradient(frame, 2, 1), 765u);

    Frame extreme = solid_frame(2, 2, {0, 0, 0});
    set_pixel(extreme, 1, 1, {255, 255, 255});
    // The largest possible sum, 1530, which would not fit in 8 bits.
    EXPECT_EQ(pixel_gradient(extreme, 1, 1), 6u * 255u);
}

}  // namespace
}  // namespace tarn::scrolling
