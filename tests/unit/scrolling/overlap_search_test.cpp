#include "scrolling/overlap_search.h"

#include <gtest/gtest.h>

#include "analysis_test_images.h"
#include "fake_scroll_log.h"
#include "scrolling/fixed_bands.h"
#include "scrolling/row_signatures.h"
#include "test_documents.h"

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

TEST(FindOverlap, LinesThatDifferOnlyInANumberAreFoundAtTheirShift) {
    // A numbered log: the words are the same on every line, only the digits move.
    const Frame page = testing::numbered_lines_section(640, 120, 90);
    for (uint32_t shift : {13u, 26u, 7u, 130u, 390u}) {
        for (const std::optional<uint32_t> expected : {std::optional<uint32_t>{}, {13u}}) {
            SCOPED_TRACE(::testing::Message()
                         << "shift " << shift << ", expected " << expected.value_or(0));
            FakeScrollLog log;
            const Frame previous = window_onto(page, 0, 600);
            const Frame current = window_onto(page, shift, 600);
            const auto columns = moving_columns(previous, current, 0, 600);
            const OverlapSearch found =
                find_overlap(row_signatures(previous, columns, 0, 600),
                             row_signatures(current, columns, 0, 600), expected, log);
            ASSERT_TRUE(found.found) << log.lines.back();
            EXPECT_EQ(found.overlap, 600 - shift);
        }
    }
}

TEST(FindOverlap, AShortOverlapMustAgreeExactly) {
    // A list's last lines under text, then the frame after: its top lines differ from them only
    // in a digit ("48" against "49") and are not the same lines, though all the rest agrees. The
    // same lines shown again still fit.
    constexpr uint32_t kWidth = 320, kLine = 13, kRows = 390;
    const auto lines = [](uint32_t count, uint32_t first) {
        return testing::numbered_lines_section(kWidth, count, first);
    };
    for (uint32_t count : {1u, 2u, 3u}) {
        const Frame previous =
            testing::stack({testing::text_section(kWidth, kRows - count * kLine, 1), lines(count, 48)});
        const Frame shown_again =
            testing::stack({lines(count, 48), testing::text_section(kWidth, kRows - count * kLine, 2)});
        const Frame next = testing::stack(
            {lines(count, 48 + count), testing::text_section(kWidth, kRows - count * kLine, 2)});
        const uint32_t shift = kRows - count * kLine;
        for (const std::optional<uint32_t> expected : {std::optional<uint32_t>{}, {shift}}) {
            SCOPED_TRACE(::testing::Message()
                         << count << " lines, expected " << expected.value_or(0));
            FakeScrollLog log;
            const auto columns = moving_columns(previous, next, 0, kRows);
            const OverlapSearch found =
                find_overlap(row_signatures(previous, columns, 0, kRows),
                             row_signatures(next, columns, 0, kRows), expected, log);
            EXPECT_FALSE(found.found) << "found an overlap of " << found.overlap;
            EXPECT_EQ(log.lines.back().rfind("✗ No reliable overlap found", 0), 0u);

            FakeScrollLog again_log;
            const auto again_columns = moving_columns(previous, shown_again, 0, kRows);
            const OverlapSearch again =
                find_overlap(row_signatures(previous, again_columns, 0, kRows),
                             row_signatures(shown_again, again_columns, 0, kRows), expected,
                             again_log);
            ASSERT_TRUE(again.found) << again_log.lines.back();
            EXPECT_EQ(again.overlap, count * kLine);
        }
    }
}

TEST(FindOverlap, LinesThatRepeatAgreeAtSeveralShiftsAndGiveNoAnswer) {
    // Three numbered lines over and over: a shift of one line and one of four lines fit alike.
    const Frame lines = testing::numbered_lines_section(640, 3, 1);
    Frame page{640, 0, {}};
    for (int i = 0; i < 20; ++i) page = testing::stack({page, lines});
    FakeScrollLog log;
    const OverlapSearch found =
        search(window_onto(page, 0, 390), window_onto(page, 13, 390), 13, log);
    EXPECT_FALSE(found.found);
    EXPECT_EQ(log.lines.back().rfind("✗ No reliable overlap found", 0), 0u);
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

TEST(FixedBands, ListRowsThatDifferOnlyInANumberMoveAndAreNoBar) {
    // The lines change only in their digits, a narrow box, and the rows between lines stay alike:
    // yet each changed row stands again a line further up, so none of them is a bar.
    const Frame list = testing::numbered_lines_section(640, 80, 7);
    const Frame header = testing::bar_section(640, 20, 1);
    const Frame status = testing::numbered_lines_section(640, 1, 3);
    const auto framed = [&](uint32_t first_row) {
        return testing::stack({header, window_onto(list, first_row, 260), status});
    };
    // A band keeps the blank rows beside it, which tell nothing of where they came from: the
    // two blank rows that open every line, the one that closes it.
    EXPECT_EQ(detect_fixed_bands(framed(0), framed(13)), (FixedBands{20 + 2, 13 + 1}));
    EXPECT_EQ(detect_fixed_bands(framed(0), framed(65)), (FixedBands{20 + 2, 13 + 1}));
    EXPECT_EQ(detect_fixed_bands(window_onto(list, 0, 300), window_onto(list, 26, 300)),
              (FixedBands{2, 2}));
    EXPECT_EQ(detect_fixed_bands(window_onto(list, 26, 300), window_onto(list, 0, 300)),
              (FixedBands{2, 2}))
        << "scrolled back up";

    // Lines with many blank rows between them, moved by part of a line, under a scrolling
    // indicator that stands over their right edge in both frames: the lines under it moved all
    // the same, though no row stands again whole.
    const Frame spaced = testing::numbered_lines_section(640, 40, 7, 23);
    const auto with_indicator = [&](uint32_t first_row) {
        Frame frame = testing::stack({header, window_onto(spaced, first_row, 260)});
        for (uint32_t y = 22; y < 100; ++y) {
            for (uint32_t x = 630; x < 634; ++x) testing::set_pixel(frame, x, y, {90, 90, 90});
        }
        return frame;
    };
    EXPECT_EQ(detect_fixed_bands(with_indicator(0), with_indicator(72)).top, 20u)
        << "the header alone";

    // A pager's prompt that the first key replaced across its width, under lines that moved:
    // the prompt is nowhere else in either frame, so it is a bar still.
    const auto prompted = [&](uint32_t first_row, uint32_t seed) {
        return testing::stack(
            {header, window_onto(list, first_row, 260), testing::bar_section(640, 13, seed)});
    };
    EXPECT_EQ(detect_fixed_bands(prompted(0, 3), prompted(13, 4)), (FixedBands{20 + 2, 13 + 1}));
}

}  // namespace
}  // namespace tarn::scrolling
