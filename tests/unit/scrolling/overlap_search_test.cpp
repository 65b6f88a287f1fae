#include "scrolling/overlap_search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/format.h"
#include "scrolling/analysis_test_images.h"
#include "scrolling/fake_scroll_log.h"
#include "scrolling/pixel_measures.h"

namespace tarn::scrolling {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using testing::FakeScrollLog;
using ::testing::HasSubstr;
using testing::make_frame;
using testing::noise_pixel;
using ::testing::Not;
using testing::Rgb;
using testing::solid_frame;
using testing::window_onto;

constexpr uint32_t kWidth = 300;
constexpr uint32_t kHeight = 600;

// A tall page: most columns change slowly down the page (so a guess a few rows off still looks
// alike), every fourth block of columns is fresh noise on every row (so only the exact overlap
// looks identical).
Frame scrolled_document() {
    auto blend = [](uint8_t a, uint8_t b, uint32_t f) {
        return static_cast<uint8_t>((a * (64 - f) + b * f) / 64);
    };
    return make_frame(kWidth, 1400, [&](uint32_t x, uint32_t y) {
        if (x % 40 < 10) return noise_pixel(x, y, 7);
        const Rgb p = noise_pixel(x / 2, y / 64);
        const Rgb q = noise_pixel(x / 2, y / 64 + 1);
        const uint32_t f = y % 64;
        return Rgb{blend(p.r, q.r, f), blend(p.g, q.g, f), blend(p.b, q.b, f)};
    });
}

ScrollCaptureConfig search_config() {
    ScrollCaptureConfig config = scrolling_capture_config();
    config.tie_tolerance = 0.0;
    config.min_texture = 0.0;
    config.max_bands = 8;
    return config;
}

bool has_candidate(const OverlapSearch& search, uint32_t overlap) {
    return std::any_of(search.candidates.begin(), search.candidates.end(),
                       [&](const OverlapCandidate& c) { return c.overlap == overlap; });
}

TEST(FindOverlap, FindsHowFarTheDocumentScrolled) {
    const Frame document = scrolled_document();
    const Frame previous = window_onto(document, 0, kHeight);
    struct Case {
        uint32_t overlap;
        const char* refinement;  // the refinement line that must appear, if any is fixed
    };
    const Case cases[] = {
        {90, "Refining search from 80px to 100px..."},
        {95, nullptr},
        {200, "Refining search from 190px to 210px..."},
        {213, nullptr},
        {287, nullptr},
        {300, "Refining search from 290px to 300px..."},
        {420, nullptr},  // high range
        {505, nullptr},  // high range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overlap);
        const Frame current = window_onto(document, kHeight - c.overlap, kHeight);
        FakeScrollLog log(true);
        const OverlapSearch search =
            find_overlap(search_config(), previous, current, kWidth, kHeight, log);

        EXPECT_EQ(search.overlap, c.overlap);
        EXPECT_GT(search.best_score, 0.9);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_THAT(log.lines[0],
                    HasSubstr(fmt::format("Found reliable overlap: {}px", c.overlap)));
        if (c.refinement != nullptr) {
            EXPECT_THAT(log.debug_lines, Contains(c.refinement));
        }
        // Off the coarse grid the answer comes from the refinement, which lists no candidates.
        const bool on_grid = c.overlap <= 300 ? c.overlap % 10 == 0 : (c.overlap - 301) % 10 == 0;
        EXPECT_EQ(has_candidate(search, c.overlap), on_grid);
        EXPECT_EQ(search.candidates.size(), c.overlap > 300 ? 48u : 22u);
        EXPECT_TRUE(std::is_sorted(search.candidates.begin(), search.candidates.end(),
                                   [](const OverlapCandidate& a, const OverlapCandidate& b) {
                                       return a.score > b.score;
                                   }));
    }
}

TEST(FindOverlap, ExplainsARefinedAnswer) {
    const Frame document = scrolled_document();
    const Frame previous = window_onto(document, 0, kHeight);
    const Frame current = window_onto(document, kHeight - 213, kHeight);
    FakeScrollLog log(true);
    const OverlapSearch search =
        find_overlap(search_config(), previous, current, kWidth, kHeight, log);
    ASSERT_EQ(search.overlap, 213u);

    const std::vector<std::string>& lines = log.debug_lines;
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines.front(), "Searching for primary overlap between 90px and 300px...");
    const std::string refined =
        fmt::format("  Refined overlap: 213px with score {:.3f}",
                    overlap_score(previous, current, kWidth, kHeight, 213, 0.0, 8));
    const size_t tail = lines.size() - 6;
    EXPECT_EQ(lines[tail - 1], refined);
    EXPECT_EQ(lines[tail], "  Top overlap candidates:");
    for (size_t i = 0; i < 5; ++i) {
        const OverlapCandidate& c = search.candidates[i];
        EXPECT_EQ(lines[tail + 1 + i],
                  fmt::format("    {}. {}px ({:.1f}%) - score: {:.3f}", i + 1, c.overlap,
                              static_cast<float>(c.overlap) / 600.0f * 100.0f, c.score));
    }
    EXPECT_THAT(lines, Not(Contains(HasSubstr("Primary search was weak"))));
    EXPECT_EQ(log.lines, std::vector<std::string>{fmt::format(
                             "✓ Found reliable overlap: 213px (35.5%) with {:.1f}% confidence",
                             search.best_score * 100.0)});
}

// Every row of `previous` is the same row A (black and grey columns in turn), every row of
// `current` is A with `changed` columns nudged in red: each band then scores exactly
// 1 - changed / (2 width), whatever the overlap, with the weight at the texture cap.
struct FlatScore {
    Frame previous;
    Frame current;
};

FlatScore flat_score(uint32_t width, uint32_t changed) {
    auto base = [](uint32_t x) { return x % 2 == 0 ? Rgb{0, 0, 0} : Rgb{200, 200, 200}; };
    FlatScore f;
    f.previous = make_frame(width, kHeight, [&](uint32_t x, uint32_t) { return base(x); });
    f.current = make_frame(width, kHeight, [&](uint32_t x, uint32_t) {
        Rgb c = base(x);
        if (x < changed) c.r = static_cast<uint8_t>(c.r + 25);
        return c;
    });
    return f;
}

TEST(FindOverlap, ThresholdsOfTheWeakAndReliableScores) {
    struct Case {
        uint32_t width;
        uint32_t changed;
        double score;
        bool refined;
        bool high_range;
        uint32_t overlap;
        const char* line;
    };
    const Case cases[] = {
        {25, 11, 0.78, true, false, 300,
         "✓ Found reliable overlap: 300px (50.0%) with 78.0% confidence"},
        // Weak, but the high range only ties: the primary answer stays.
        {25, 12, 0.76, true, true, 300,
         "✓ Found reliable overlap: 300px (50.0%) with 76.0% confidence"},
        {20, 10, 0.75, true, true, 0,
         "✗ No reliable overlap found (best: 300px with 75.0% confidence)"},
        {20, 16, 0.6, false, true, 0,
         "✗ No reliable overlap found (best: 300px with 60.0% confidence)"},
    };
    ScrollCaptureConfig config = search_config();
    config.max_bands = 1;  // one band per candidate keeps every score exact
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        const FlatScore f = flat_score(c.width, c.changed);
        ASSERT_EQ(overlap_score(f.previous, f.current, c.width, kHeight, 90, 0.0, 1), c.score);
        ASSERT_EQ(overlap_score(f.previous, f.current, c.width, kHeight, 551, 0.0, 1), c.score);

        FakeScrollLog log(true);
        const OverlapSearch search =
            find_overlap(config, f.previous, f.current, c.width, kHeight, log);
        EXPECT_EQ(search.overlap, c.overlap);
        EXPECT_EQ(search.best_score, c.score);
        EXPECT_EQ(log.lines, std::vector<std::string>{c.line});
        EXPECT_EQ(std::count(log.debug_lines.begin(), log.debug_lines.end(),
                             "Refining search from 290px to 300px..."),
                  c.refined ? 1 : 0);
        const std::string weak = fmt::format(
            "Primary search was weak ({:.3f}); trying high-overlap range 301px to 552px...",
            c.score);
        EXPECT_EQ(std::count(log.debug_lines.begin(), log.debug_lines.end(), weak),
                  c.high_range ? 1 : 0);
        // All scores equal: the stable sort keeps the scan order.
        ASSERT_EQ(search.candidates.size(), c.high_range ? 48u : 22u);
        EXPECT_EQ(search.candidates.front(), (OverlapCandidate{90, c.score}));
        EXPECT_EQ(search.candidates[21], (OverlapCandidate{300, c.score}));
        if (c.high_range) {
            EXPECT_EQ(search.candidates[22], (OverlapCandidate{301, c.score}));
            EXPECT_EQ(search.candidates.back(), (OverlapCandidate{551, c.score}));
        }
    }
}

TEST(FindOverlap, DebugLinesOfAWeakPrimaryRange) {
    const FlatScore f = flat_score(25, 12);
    ScrollCaptureConfig config = search_config();
    config.max_bands = 1;
    FakeScrollLog log(true);
    (void)find_overlap(config, f.previous, f.current, 25, kHeight, log);
    EXPECT_THAT(
        log.debug_lines,
        ElementsAre("Searching for primary overlap between 90px and 300px...",
                    "Refining search from 290px to 300px...",
                    "Primary search was weak (0.760); trying high-overlap range 301px to 552px...",
                    "Refining search from 541px to 552px...",
                    // The high range's refinement reaches its end, 552, which ties.
                    "  Refined overlap: 552px with score 0.760",
                    "  Top overlap candidates:", "    1. 90px (15.0%) - score: 0.760",
                    "    2. 100px (16.7%) - score: 0.760", "    3. 110px (18.3%) - score: 0.760",
                    "    4. 120px (20.0%) - score: 0.760", "    5. 130px (21.7%) - score: 0.760"));
}

TEST(FindOverlap, UniformContentHasNoOverlap) {
    const Frame plain = solid_frame(kWidth, kHeight, {240, 240, 240});
    FakeScrollLog log(true);
    const OverlapSearch search = find_overlap(search_config(), plain, plain, kWidth, kHeight, log);
    EXPECT_EQ(search.overlap, 0u);
    EXPECT_EQ(search.best_score, 0.0);
    EXPECT_EQ(log.lines, std::vector<std::string>{
                             "✗ No reliable overlap found (best: 300px with 0.0% confidence)"});
    ASSERT_EQ(search.candidates.size(), 48u);
    EXPECT_EQ(search.candidates[0].overlap, 90u);
    EXPECT_EQ(search.candidates[21].overlap, 300u);
    EXPECT_EQ(search.candidates[22].overlap, 301u);
    EXPECT_EQ(search.candidates[47].overlap, 551u);
    EXPECT_THAT(log.debug_lines, Not(Contains(HasSubstr("Refining"))));
    EXPECT_THAT(log.debug_lines, Contains("    1. 90px (15.0%) - score: 0.000"));
}

TEST(FindOverlap, TenRowBands) {
    // Only the high range's single candidate 6 sees matching rows: previous row 4 is current
    // row 0.
    const Frame previous =
        make_frame(60, 10, [](uint32_t x, uint32_t y) { return noise_pixel(x, y, 1); });
    const Frame current =
        make_frame(60, 10, [](uint32_t x, uint32_t y) { return noise_pixel(x, y + 4, 1); });
    FakeScrollLog log(true);
    const OverlapSearch search = find_overlap(search_config(), previous, current, 60, 10, log);
    const double six = row_similarity(previous, 4, current, 0, 60);
    ASSERT_GT(six, 0.0);
    EXPECT_THAT(search.candidates, ElementsAre(OverlapCandidate{6, six}, OverlapCandidate{1, 0.0}));
    EXPECT_EQ(search.best_score, six);
    EXPECT_EQ(log.debug_lines[0], "Searching for primary overlap between 1px and 5px...");
    EXPECT_EQ(log.debug_lines[1],
              "Primary search was weak (0.000); trying high-overlap range 6px to 9px...");
}

TEST(OverlapScore, DegenerateOverlapsScoreZero) {
    const Frame document = scrolled_document();
    const Frame frame = window_onto(document, 0, 40);
    for (uint32_t t : {0u, 1u, 2u, 3u, 41u, 1000u}) {
        EXPECT_EQ(overlap_score(frame, frame, kWidth, 40, t, 0.0, 8), 0.0) << t;
    }
    EXPECT_GT(overlap_score(frame, frame, kWidth, 40, 4, 0.0, 8), 0.0);
}

TEST(OverlapScore, FourRowsMakeOneBandAtTheBottomOfThePrevious) {
    const Frame previous =
        make_frame(kWidth, 50, [](uint32_t x, uint32_t y) { return noise_pixel(x, y); });
    const Frame current =
        make_frame(kWidth, 50, [](uint32_t x, uint32_t y) { return noise_pixel(x, y + 46); });
    EXPECT_DOUBLE_EQ(overlap_score(previous, current, kWidth, 50, 4, 0.0, 8),
                     row_similarity(previous, 46, current, 0, kWidth));
}

TEST(OverlapScore, FortyRowsAreEightBandsFiveRowsApart) {
    // Current row r equals previous row 60 + r (with the row above it) only where r is a
    // multiple of 5; all other rows are unrelated noise.
    const Frame previous =
        make_frame(kWidth, 100, [](uint32_t x, uint32_t y) { return noise_pixel(x, y); });
    const Frame current = make_frame(kWidth, 100, [](uint32_t x, uint32_t y) {
        const bool copy = y % 5 == 0 || y % 5 == 4;
        return copy ? noise_pixel(x, y + 60) : noise_pixel(x, y, 99);
    });
    EXPECT_GT(overlap_score(previous, current, kWidth, 100, 40, 0.0, 8), 0.9);
    // Ten bands would be four rows apart and land on the unrelated rows.
    EXPECT_LT(overlap_score(previous, current, kWidth, 100, 40, 0.0, 10), 0.5);
}

TEST(OverlapScore, BandsBelowTheTextureFloorCarryNoWeight) {
    const Frame plain = solid_frame(40, 100, {90, 90, 90});
    EXPECT_EQ(overlap_score(plain, plain, 40, 100, 50, 0.0, 8), 0.0);

    // Black and white columns: every row's texture passes the cap, so each band weighs 500.
    const Frame stripes = make_frame(40, 100, [](uint32_t x, uint32_t) {
        return x % 2 == 0 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
    });
    EXPECT_EQ(overlap_score(stripes, stripes, 40, 100, 50, 500.0, 8), 1.0);
    EXPECT_EQ(overlap_score(stripes, stripes, 40, 100, 50, 500.001, 8), 0.0);
}

TEST(ScanOverlapRange, PositiveToleranceFollowsTheRunningBestUpwards) {
    const Frame document = scrolled_document();
    const Frame previous = window_onto(document, 0, kHeight);
    const Frame current = window_onto(document, kHeight - 200, kHeight);
    ScrollCaptureConfig config = search_config();
    FakeScrollLog log(true);

    const OverlapRangeScan exact =
        scan_overlap_range(config, previous, current, kWidth, kHeight, 90, 300, log);
    EXPECT_EQ(exact.best_overlap, 200u);
    ASSERT_EQ(exact.candidates.size(), 22u);
    EXPECT_EQ(exact.candidates[0].overlap, 90u);
    EXPECT_EQ(exact.candidates[21].overlap, 300u);

    // Every later candidate lies within the tolerance of the running best and so replaces it.
    config.tie_tolerance = 1.0;
    const OverlapRangeScan loose =
        scan_overlap_range(config, previous, current, kWidth, kHeight, 90, 300, log);
    EXPECT_EQ(loose.best_overlap, 300u);
    EXPECT_EQ(loose.best_score, loose.candidates.back().score);
    EXPECT_EQ(loose.candidates, exact.candidates);
}

}  // namespace
}  // namespace tarn::scrolling
