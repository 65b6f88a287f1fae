#include "scrolling/overlap_search.h"

#include <gtest/gtest.h>

#include "analysis_test_images.h"
#include "fake_scroll_log.h"
#include "scrolling/fixed_bands.h"
#include "scrolling/row_signatures.h"

namespace tarn::scrolling {
namespace {

using testing::FakeScrollLog;
using testing::make_frame;
using testing::noise_pixel;
using testing::window_onto;

Frame noise_page(uint32_t width, uint32_t height, uint32_t salt = 0) {
    return make_frame(width, height,
                      [salt](uint32_t x, uint32_t y) { return noise_pixel(x, y, salt); });
}

OverlapSearch search(const Frame& previous, const Frame& current, uint32_t expected,
                     FakeScrollLog& log) {
    const auto columns = moving_columns(previous, current, 0, current.height);
    return find_overlap(row_signatures(previous, columns, 0, previous.height),
                        row_signatures(current, columns, 0, current.height), expected, log);
}

TEST(FindOverlap, FindsEveryShiftExactlyWhateverTheExpectation) {
    const Frame page = noise_page(1920, 2200);
    for (uint32_t shift : {1u, 2u, 5u, 40u, 97u, 333u, 540u, 1068u}) {
        SCOPED_TRACE(shift);
        FakeScrollLog log;
        const OverlapSearch found =
            search(window_onto(page, 0, 1080), window_onto(page, shift, 1080), 40, log);
        ASSERT_TRUE(found.found);
        EXPECT_EQ(found.overlap, 1080 - shift);
        EXPECT_EQ(found.best_score, 1.0);
        EXPECT_EQ(log.lines.back().rfind("✓ Found reliable overlap: ", 0), 0u);
    }
}

TEST(FindOverlap, NoAnswerWithoutEvidence) {
    struct Case {
        const char* name;
        Frame previous, current;
    };
    const Frame page = noise_page(320, 600);
    const Frame flat = testing::solid_frame(320, 200, {255, 255, 255});
    Frame dotted = flat;
    testing::set_pixel(dotted, 7, 150, {0, 0, 0});
    const Case cases[] = {
        {"shifted by more than the least overlap", window_onto(page, 0, 200),
         window_onto(page, 190, 200)},
        {"flat rows only", flat, dotted},
        {"unrelated pictures", noise_page(320, 200, 1), noise_page(320, 200, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeScrollLog log;
        EXPECT_FALSE(search(c.previous, c.current, 40, log).found);
        EXPECT_EQ(log.lines.back().rfind("✗ No reliable overlap found", 0), 0u);
    }
}

TEST(FindOverlap, ChangesSpreadOverManyColumnsAreNoFit) {
    const Frame page = noise_page(320, 600);
    const Frame previous = window_onto(page, 0, 200);
    Frame current = window_onto(page, 50, 200);
    // One changed pixel in each of five columns of cells, on one row: no longer the same rows.
    for (uint32_t x = 0; x < 5; ++x) testing::set_pixel(current, 10 + x * 20, 30, {0, 0, 0});
    FakeScrollLog log;
    EXPECT_FALSE(search(previous, current, 50, log).found);
}

TEST(MovingColumns, ColumnsThatStoodStillAreLeftOut) {
    // A border column at 0 and a two-column strip at the right stay put; the rest scrolls.
    const Frame page = noise_page(64, 300);
    const auto framed = [&](uint32_t offset) {
        Frame frame = window_onto(page, offset, 100);
        for (uint32_t y = 0; y < 100; ++y) {
            testing::set_pixel(frame, 0, y, {10, 10, 10});
            testing::set_pixel(frame, 62, y, testing::noise_pixel(62, y, 9));
            testing::set_pixel(frame, 63, y, testing::noise_pixel(63, y, 9));
        }
        return frame;
    };
    EXPECT_EQ(moving_columns(framed(0), framed(30), 0, 100), (std::vector<ColumnSpan>{{1, 62}}));
    EXPECT_EQ(moving_columns(framed(0), framed(0), 0, 100), (std::vector<ColumnSpan>{{0, 64}}));
}

TEST(FixedBands, RowsThatStoodStillAtTheTopAndBottom) {
    const Frame page = noise_page(64, 300);
    const auto framed = [&](uint32_t offset) {
        Frame frame = window_onto(page, offset, 100);
        for (uint32_t x = 0; x < 64; ++x) {
            for (uint32_t y = 0; y < 12; ++y)
                testing::set_pixel(frame, x, y, {1, 2, static_cast<uint8_t>(y * 9)});
            for (uint32_t y = 97; y < 100; ++y) testing::set_pixel(frame, x, y, {0, 0, 0});
        }
        return frame;
    };
    EXPECT_EQ(detect_fixed_bands(framed(0), framed(20)), (FixedBands{12, 3}));
    EXPECT_EQ(detect_fixed_bands(framed(0), window_onto(page, 20, 100)), (FixedBands{0, 0}));
    EXPECT_EQ(detect_fixed_bands(framed(0), framed(0)), (FixedBands{100, 0}));
    EXPECT_EQ(detect_fixed_bands(framed(0), window_onto(page, 0, 99)), (FixedBands{0, 0}));

    // A clock of 10 x 5 pixels in the header changes between the frames: the header is still
    // fixed whole; a change across the header's width is not a clock.
    const auto with_change = [&](uint32_t offset, uint32_t x0, uint32_t x1) {
        Frame frame = framed(offset);
        for (uint32_t y = 3; y < 8; ++y) {
            for (uint32_t x = x0; x < x1; ++x) testing::set_pixel(frame, x, y, {200, 0, 0});
        }
        return frame;
    };
    EXPECT_EQ(detect_fixed_bands(framed(0), with_change(20, 40, 50)), (FixedBands{12, 3}));
    EXPECT_EQ(detect_fixed_bands(framed(0), with_change(20, 0, 64)), (FixedBands{3, 3}));
    EXPECT_EQ(detect_fixed_bands(framed(0), with_change(0, 40, 50)), (FixedBands{100, 0}))
        << "nothing but the clock changed";
}

}  // namespace
}  // namespace tarn::scrolling
