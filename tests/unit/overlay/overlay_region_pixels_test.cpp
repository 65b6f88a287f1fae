/*
 * Checks that get_overlay_region_pixels cuts the asked rectangle, clipped to the picture's edges,
 * out of the picture an overlay shows. Rig gives one overlay a 300 × 200 backdrop painted by
 * colour(), so the expected bytes can be worked out again from coordinates alone. The answer is
 * JSON that holds the clipped rectangle and an envelope with its RGBA bytes.
 */
#include "overlay/overlay_region_pixels.h"

#include <gtest/gtest.h>

#include "base/byte_envelope.h"
#include "fakes/fake_host.h"

namespace tarn::overlay {
namespace {

// Every pixel tells its place apart.
std::array<uint8_t, 4> colour(uint32_t x, uint32_t y) {
    return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x * 3 + y), 255};
}

struct Rig {
    Rig() {
        auto picture = std::make_shared<base::RgbaImage>();
        picture->width = 300;
        picture->height = 200;
        for (uint32_t y = 0; y < picture->height; ++y) {
            for (uint32_t x = 0; x < picture->width; ++x) {
                const auto c = colour(x, y);
                picture->rgba.insert(picture->rgba.end(), c.begin(), c.end());
            }
        }
        surfaces.backdrops["overlay"] = picture;
        // The overlay lies at x = 1920 on the desktop, but rectangles are asked for in picture
        // coordinates, so this offset must not shift the crop.
        auto metadata = state.metadata.lock();
        (**metadata)["overlay"] = OverlayMetadata{300, 200, 1920, 0};
    }
    SelectionState state;
    fakes::FakeOverlaySurfaces surfaces;
};

TEST(OverlayRegionPixels, AnswersExactlyThePixelsTheWindowShowsInsideTheRectangle) {
    struct Case {
        const char* name;
        PictureRect asked;
        PictureRect answered;
    };
    // Clipping shortens the size as well as moving the origin: from x = -10 a width of 30 ends at
    // 20, which leaves 0 to 20, and from x = 250 a width of 100 is cut to 300 - 250 = 50.
    const Case cases[] = {
        {"inside", {40, 30, 101, 57}, {40, 30, 101, 57}},
        {"the whole picture", {0, 0, 300, 200}, {0, 0, 300, 200}},
        {"past the right and bottom edges", {250, 180, 100, 100}, {250, 180, 50, 20}},
        {"past the left and top edges", {-10, -5, 30, 25}, {0, 0, 20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        auto answer = get_overlay_region_pixels(rig.state, rig.surfaces, "overlay", c.asked);
        ASSERT_TRUE(answer) << answer.error();
        const PictureRect got{(*answer)["x"].get<int64_t>(), (*answer)["y"].get<int64_t>(),
                              (*answer)["width"].get<int64_t>(),
                              (*answer)["height"].get<int64_t>()};
        EXPECT_EQ(got.x, c.answered.x);
        EXPECT_EQ(got.y, c.answered.y);
        EXPECT_EQ(got.width, c.answered.width);
        EXPECT_EQ(got.height, c.answered.height);
        auto rgba = base::open_bytes_envelope((*answer)["rgba"]);
        ASSERT_TRUE(rgba);
        std::vector<uint8_t> expected;
        for (int64_t y = got.y; y < got.y + got.height; ++y) {
            for (int64_t x = got.x; x < got.x + got.width; ++x) {
                const auto p = colour(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
                expected.insert(expected.end(), p.begin(), p.end());
            }
        }
        // Compared as one bool, so a failure prints this text and not the two byte vectors.
        EXPECT_TRUE(*rgba == expected) << "other pixels than the window shows";
    }
}

TEST(OverlayRegionPixels, FailsWithItsCauseAndNoPixels) {
    Rig rig;
    auto unknown = get_overlay_region_pixels(rig.state, rig.surfaces, "overlay-1", {0, 0, 10, 10});
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "No overlay metadata available for overlay-1");
    // Nothing is left of any of these: 300 is one past the last column, the second has no width,
    // and the third ends at -20 + 20 = 0.
    for (const PictureRect outside : {PictureRect{300, 0, 10, 10}, PictureRect{0, 0, 0, 10},
                                      PictureRect{-20, 0, 20, 10}}) {
        auto empty = get_overlay_region_pixels(rig.state, rig.surfaces, "overlay", outside);
        ASSERT_FALSE(empty);
        EXPECT_EQ(empty.error(), "Overlay screenshot crop is empty");
    }
    // The rectangle asked for next is a valid one, so the error can only come from reading the
    // picture.
    rig.surfaces.refuse_read.insert("overlay");
    auto unreadable = get_overlay_region_pixels(rig.state, rig.surfaces, "overlay", {0, 0, 10, 10});
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error(), "unreadable overlay");
}

}  // namespace
}  // namespace tarn::overlay
