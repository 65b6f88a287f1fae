#include "scrolling/right_trim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scrolling/analysis_test_images.h"
#include "scrolling/fake_scroll_log.h"

namespace tarn::scrolling {
namespace {

using testing::FakeScrollLog;
using testing::make_frame;
using testing::noise_pixel;
using testing::Rgb;

constexpr Rgb kWhite{255, 255, 255};

// Noise content with its rightmost `bar` columns in `bar_colour`.
Frame page_with_bar(uint32_t width, uint32_t height, uint32_t bar, Rgb bar_colour) {
    return make_frame(width, height, [=](uint32_t x, uint32_t y) {
        return x >= width - bar ? bar_colour : noise_pixel(x, y);
    });
}

// Column-constant content: every column differs from its left neighbour by `step` in red, and
// the rightmost 17 columns are white, so the 16-column strip has activity 0 and its neighbour
// band (sampled every second column) has activity exactly `step`.
Frame page_with_neighbour_activity(uint8_t step) {
    const uint32_t width = 240;
    return make_frame(width, 40, [=](uint32_t x, uint32_t) {
        if (x >= width - 17) return kWhite;
        const bool like_white = (width - 17 - x) % 2 == 0;
        return Rgb{static_cast<uint8_t>(like_white ? 255 : 255 - step), 255, 255};
    });
}

uint32_t detect(const Frame& frame) {
    FakeScrollLog log;
    return detect_right_trim(frame, log);
}

TEST(DetectRightTrim, SizeLimitsOfTheFirstFrame) {
    struct Case {
        uint32_t width;
        uint32_t height;
        uint32_t expected;
    };
    for (const Case& c :
         {Case{220, 32, 0}, Case{221, 31, 0}, Case{221, 32, 16}, Case{1000, 800, 16}}) {
        EXPECT_EQ(detect(page_with_bar(c.width, c.height, 17, kWhite)), c.expected)
            << c.width << "x" << c.height;
    }
}

TEST(DetectRightTrim, LightFlatStripBesideContent) {
    struct Case {
        const char* name;
        uint32_t bar;
        Rgb colour;
        uint32_t expected;
    };
    const Case cases[] = {
        {"white bar 17 wide", 17, kWhite, 16},
        // The widest candidate that passes is taken, although it cuts some content.
        {"white bar 12 wide", 12, kWhite, 16},
        {"white margin 40 wide: blank neighbour band", 40, kWhite, 0},
        {"grey of luma exactly 170", 17, {170, 170, 170}, 0},
        {"grey just brighter", 17, {171, 171, 171}, 16},
        {"dark bar", 17, {40, 40, 40}, 0},
        {"no bar: strip as busy as its neighbour", 0, kWhite, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detect(page_with_bar(400, 300, c.bar, c.colour)), c.expected) << c.name;
    }
}

TEST(DetectRightTrim, NeighbourBandMustBeMoreThanSlightlyTextured) {
    EXPECT_EQ(detect(page_with_neighbour_activity(6)), 0u);
    EXPECT_EQ(detect(page_with_neighbour_activity(7)), 16u);
}

TEST(DetectRightTrim, StripActivityMustStayBelowTheRatio) {
    // Neighbour activity 75 on every sampled pixel; the strip's first column differs from the
    // white column left of it by 174 in red and in green, so the 16-column strip averages
    // 348 / 8 = 43.5 = 0.58 x 75 exactly and is refused; the 15-column candidate passes.
    auto page = [](uint8_t first_strip_red) {
        const uint32_t width = 240;
        return make_frame(width, 40, [=](uint32_t x, uint32_t) {
            if (x == width - 16) return Rgb{first_strip_red, 81, 255};
            if (x > width - 16) return kWhite;
            const bool like_white = (width - 17 - x) % 2 == 0;
            return Rgb{static_cast<uint8_t>(like_white ? 255 : 180), 255, 255};
        });
    };
    EXPECT_EQ(detect(page(81)), 15u);
    EXPECT_EQ(detect(page(82)), 16u);
}

TEST(DetectRightTrim, SaysWhatItCutsOnlyUnderTheDebugSwitch) {
    FakeScrollLog debug(true);
    EXPECT_EQ(detect_right_trim(page_with_bar(400, 300, 17, kWhite), debug), 16u);
    EXPECT_EQ(debug.debug_lines,
              std::vector<std::string>{"Trimming 16px scrollbar/right-edge strip from frames"});
    EXPECT_TRUE(debug.lines.empty());

    FakeScrollLog nothing_found(true);
    EXPECT_EQ(detect_right_trim(page_with_bar(400, 300, 0, kWhite), nothing_found), 0u);
    EXPECT_TRUE(nothing_found.debug_lines.empty());
    EXPECT_TRUE(nothing_found.lines.empty());
}

TEST(ApplyRightTrim, CutsTheRightmostColumns) {
    const Frame frame =
        make_frame(1000, 3, [](uint32_t x, uint32_t y) { return noise_pixel(x, y); });
    const Frame trimmed = apply_right_trim(frame, 16);
    ASSERT_EQ(trimmed.width, 984u);
    ASSERT_EQ(trimmed.height, 3u);
    ASSERT_EQ(trimmed.rgba.size(), size_t{984} * 3 * 4);
    for (uint32_t y = 0; y < 3; ++y) {
        const auto row = frame.rgba.begin() + static_cast<std::ptrdiff_t>(y * 1000 * 4);
        EXPECT_TRUE(std::equal(row, row + 984 * 4,
                               trimmed.rgba.begin() + static_cast<std::ptrdiff_t>(y * 984 * 4)))
            << y;
    }
}

TEST(ApplyRightTrim, KeepsFramesItCannotOrNeedNotCut) {
    const Frame narrow =
        make_frame(16, 2, [](uint32_t x, uint32_t y) { return noise_pixel(x, y); });
    for (const uint32_t trim : {0u, 16u, 40u}) {
        const Frame kept = apply_right_trim(narrow, trim);
        EXPECT_EQ(kept.width, 16u) << trim;
        EXPECT_EQ(kept.rgba, narrow.rgba) << trim;
    }
    EXPECT_EQ(apply_right_trim(narrow, 15).width, 1u);
}

}  // namespace
}  // namespace tarn::scrolling
