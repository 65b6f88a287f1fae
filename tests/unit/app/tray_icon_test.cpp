/*
 * Encodes the tray icon, decodes it again with the strict test reader and compares it with the
 * source pixels. Single pixels are then sampled to check the drawing itself: corners, brackets and
 * letters.
 */
#include "app/tray_icon.h"

#include <gtest/gtest.h>

#include <array>

#include "base/png_codec.h"
#include "base/strict_png.h"

namespace tarn::app {
namespace {

using Rgba = std::array<uint8_t, 4>;

// Rows are stored top down, four bytes per pixel and without padding: in a 32 wide image (16, 1)
// starts at byte (32 + 16) * 4 = 192. Nothing is range checked, so x and y must lie inside the
// image.
Rgba pixel(const base::RgbaImage& image, uint32_t x, uint32_t y) {
    const size_t at = (size_t{y} * image.width + x) * 4;
    return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]};
}

constexpr Rgba kNavy{0x1b, 0x22, 0x32, 255};
constexpr Rgba kRed{0xbc, 0x20, 0x26, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

TEST(TrayIcon, PngIsTheMarkAt32By32) {
    auto png = tray_icon_png();
    ASSERT_TRUE(png) << png.error();
    auto decoded = test::read_png_strictly(*png);
    ASSERT_TRUE(decoded) << decoded.error();
    const base::RgbaImage& image = decoded->image;
    ASSERT_EQ(image.width, 32u);
    ASSERT_EQ(image.height, 32u);
    EXPECT_EQ(image.rgba, tray_icon_pixels().rgba);

    // Transparent outside the rounded corners, navy inside.
    for (auto [x, y] : {std::pair{0u, 0u}, {31u, 0u}, {0u, 31u}, {31u, 31u}}) {
        EXPECT_EQ(pixel(image, x, y)[3], 0) << x << "," << y;
    }
    EXPECT_EQ(pixel(image, 16, 1), kNavy);
    EXPECT_EQ(pixel(image, 1, 16), kNavy);

    // The corner of each bracket: top-right red, the rest light grey.
    EXPECT_EQ(pixel(image, 27, 4), kRed);
    for (auto [x, y] : {std::pair{4u, 4u}, {4u, 27u}, {27u, 27u}}) {
        // Bounds instead of an exact colour: 0xa0 as the floor for green and blue rules out the
        // red, whose green is 0x20, and red below 0xf0 rules out white.
        const Rgba p = pixel(image, x, y);
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(p[3], 255);
        EXPECT_GE(p[0], 0xa0);
        EXPECT_GE(p[1], 0xa0);
        EXPECT_GE(p[2], 0xa0);
        EXPECT_LT(p[0], 0xf0);
        EXPECT_NE(p, kRed);
    }

    // T in red, S in white, navy between them.
    EXPECT_EQ(pixel(image, 11, 16), kRed);
    EXPECT_EQ(pixel(image, 21, 16), kWhite);
    EXPECT_EQ(pixel(image, 16, 16), kNavy);
}

}  // namespace
}  // namespace tarn::app
