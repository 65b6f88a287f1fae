/*
 * Checks that a region cut from frozen monitor pictures has the right pixel at every place, and
 * that unusable input fails. The frozen helper paints a monitor's picture with colours computed
 * from desktop coordinates, and mismatch computes the same colours again for the region asked for,
 * so a part taken from the wrong offset or monitor shows up. The last test uses one flat colour
 * instead, because scaling would blend a pattern.
 */
#include "capture/frozen_region.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace tarn::capture {
namespace {

using Pixel = std::array<uint8_t, 4>;

// A monitor's frozen picture whose every pixel tells its place on the desktop.
Pixel desktop_pixel(int64_t x, int64_t y) {
    // The third channel tells apart the 256-pixel blocks where the first two repeat: (300, 10)
    // gives 44, 10, 16. At negative x the shift rounds down, so (-300, 0) gives 212, 0 and -32,
    // stored as 224.
    return {static_cast<uint8_t>(x & 0xFF), static_cast<uint8_t>(y & 0xFF),
            static_cast<uint8_t>((x >> 8) * 16 + (y >> 8)), 255};
}

// The place is in desktop coordinates and may be negative, while the picture's rows and columns
// start at 0. The sum of the two picks the colour.
FrozenMonitor frozen(int32_t x, int32_t y, uint32_t width, uint32_t height) {
    auto picture = std::make_shared<platform::RgbaImage>();
    picture->width = width;
    picture->height = height;
    picture->rgba.resize(size_t{width} * height * 4);
    for (uint32_t row = 0; row < height; ++row) {
        for (uint32_t column = 0; column < width; ++column) {
            const Pixel p = desktop_pixel(int64_t{x} + column, int64_t{y} + row);
            std::copy(p.begin(), p.end(),
                      picture->rgba.begin() + (size_t{row} * width + column) * 4);
        }
    }
    return {{x, y, width, height}, picture};
}

Pixel pixel_at(const RawCapture& capture, uint32_t x, uint32_t y) {
    const size_t at = (size_t{y} * capture.width + x) * 4;
    return {capture.rgba[at], capture.rgba[at + 1], capture.rgba[at + 2], capture.rgba[at + 3]};
}

// The first pixel that is not the desktop's (or transparent where no monitor is), or "".
std::string mismatch(const RawCapture& capture, const platform::ScreenRect& rect,
                     const std::vector<FrozenMonitor>& monitors) {
    // The size must agree before any pixel is read, since pixel_at finds its bytes by the
    // capture's own width. Page data must be unset.
    if (capture.width != rect.width || capture.height != rect.height || capture.pages) {
        return "size or pages";
    }
    for (uint32_t y = 0; y < rect.height; ++y) {
        for (uint32_t x = 0; x < rect.width; ++x) {
            const int64_t sx = int64_t{rect.x} + x, sy = int64_t{rect.y} + y;
            bool covered = false;
            for (const auto& m : monitors) {
                // The far edges are exclusive: a monitor at x -300 and 300 wide ends at -1, and x
                // 0 belongs to its neighbour.
                covered = covered || (sx >= m.place.x && sx < int64_t{m.place.x} + m.place.width &&
                                      sy >= m.place.y && sy < int64_t{m.place.y} + m.place.height);
            }
            const Pixel want = covered ? desktop_pixel(sx, sy) : Pixel{0, 0, 0, 0};
            if (pixel_at(capture, x, y) != want) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    return "";
}

TEST(ComposeFrozenRegion, CutsEachMonitorsPartFromItsFrozenPicture) {
    // Side by side with the left one at negative x, and a third lower one leaving a gap.
    const std::vector<FrozenMonitor> monitors = {frozen(-300, 0, 300, 200), frozen(0, 0, 400, 200),
                                                 frozen(500, 250, 100, 100)};
    // The snapped window covers x -350 to -251 and y -40 to 39, so only its lower right 50 by 40
    // pixels lie on a monitor and the rest must be transparent. The last corner is 500 + 100 - 1 =
    // 599 and 250 + 100 - 1 = 349.
    const struct {
        const char* name;
        platform::ScreenRect rect;
    } cases[] = {
        {"across the seam of two monitors", {-120, 30, 250, 100}},
        {"inside one monitor", {10, 10, 5, 5}},
        {"over all three and the gap between them", {-10, 150, 600, 150}},
        {"a window snapped past the desktop's edge", {-350, -40, 100, 80}},
        {"one pixel at the last corner", {599, 349, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto composed = compose_frozen_region(monitors, c.rect);
        ASSERT_TRUE(composed) << composed.error();
        EXPECT_EQ(mismatch(*composed, c.rect, monitors), "");
    }
}

TEST(ComposeFrozenRegion, FailsOutsideEveryMonitorAndOnABrokenPicture) {
    std::vector<FrozenMonitor> monitors = {frozen(0, 0, 10, 10)};
    // The monitor's last column is 9, so a region that starts at 10 touches it without
    // overlapping.
    auto outside = compose_frozen_region(monitors, {10, 0, 5, 5});
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error(), "Region lies outside all monitor bounds");
    // A width of zero fails even though the region's corner lies on the monitor.
    EXPECT_FALSE(compose_frozen_region(monitors, {0, 0, 0, 5}));

    // Claims 10 by 10 pixels but holds no bytes.
    auto broken = std::make_shared<platform::RgbaImage>();
    broken->width = 10;
    broken->height = 10;
    monitors.push_back({{10, 0, 10, 10}, broken});
    // The left half could come from the intact first monitor, yet one broken picture in the region
    // fails the whole of it.
    EXPECT_FALSE(compose_frozen_region(monitors, {0, 0, 20, 5}));
}

TEST(ComposeFrozenRegion, APictureOfAnotherSizeIsScaledToItsMonitor) {
    // A picture of twice the monitor's size, in one colour: the part comes out in that colour at
    // the monitor's own pixel grid.
    auto picture = std::make_shared<platform::RgbaImage>();
    picture->width = 20;
    picture->height = 20;
    picture->rgba.assign(20 * 20 * 4, 0);
    for (size_t i = 0; i < picture->rgba.size(); i += 4) {
        picture->rgba[i] = 200;
        picture->rgba[i + 3] = 255;
    }
    // The region is in the monitor's units, so at scale 2 it matches the 8 by 6 pixels from (4, 4)
    // of the picture, and the result is still 4 by 3.
    auto composed = compose_frozen_region({{{0, 0, 10, 10}, picture}}, {2, 2, 4, 3});
    ASSERT_TRUE(composed) << composed.error();
    EXPECT_EQ(composed->width, 4u);
    EXPECT_EQ(composed->height, 3u);
    for (uint32_t y = 0; y < 3; ++y) {
        // The parentheses keep the macro from splitting its arguments at the commas inside the
        // braces.
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(pixel_at(*composed, x, y), (Pixel{200, 0, 0, 255}));
    }
}

}  // namespace
}  // namespace tarn::capture
