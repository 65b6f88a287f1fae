#include "scrolling/stitching.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/png_codec.h"
#include "base/strict_png.h"
#include "scrolling/fake_scroll_log.h"
#include "scrolling/scroll_debug_format.h"

namespace tarn::scrolling {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Bytes = std::vector<uint8_t>;
using scrolling::testing::FakeScrollLog;

// Independent random pixels, alpha included: unrelated frames that no search can align.
Frame noise(uint32_t width, uint32_t height, uint32_t seed) {
    std::mt19937 random(seed);
    Frame frame{width, height, Bytes(size_t{width} * height * 4)};
    for (auto& byte : frame.rgba) byte = static_cast<uint8_t>(random());
    return frame;
}

// A tall page of random blocks 16 rows high: textured across, smooth enough down that a search
// a few rows off the true overlap still scores well enough to be refined.
Frame blocky_document(uint32_t width, uint32_t height, uint32_t seed) {
    constexpr uint32_t kBlockRows = 16;
    const Frame blocks = noise(width, height / kBlockRows + 1, seed);
    Frame page{width, height, Bytes(size_t{width} * height * 4)};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* block = &blocks.rgba[(size_t{y / kBlockRows} * width + x) * 4];
            uint8_t* pixel = &page.rgba[(size_t{y} * width + x) * 4];
            std::memcpy(pixel, block, 3);
            pixel[3] = 255;
        }
    }
    return page;
}

Bytes row(const Frame& image, uint32_t y, uint32_t width) {
    const auto begin = image.rgba.begin() + static_cast<ptrdiff_t>(size_t{y} * image.width * 4);
    return Bytes(begin, begin + static_cast<ptrdiff_t>(size_t{width} * 4));
}
Bytes row(const Frame& image, uint32_t y) {
    return row(image, y, image.width);
}

Frame rows_of(const Frame& image, uint32_t first, uint32_t count) {
    Frame part{image.width, count, {}};
    for (uint32_t y = 0; y < count; ++y) {
        const Bytes r = row(image, first + y);
        part.rgba.insert(part.rgba.end(), r.begin(), r.end());
    }
    return part;
}

// The frame with its top rows replaced by `bar`, as under a toolbar that does not scroll.
Frame under_bar(Frame frame, const Frame& bar) {
    std::memcpy(frame.rgba.data(), bar.rgba.data(), bar.rgba.size());
    return frame;
}

Bytes averaged(const Bytes& a, const Bytes& b) {
    Bytes mean(a.size());
    for (size_t i = 0; i < a.size(); ++i) mean[i] = static_cast<uint8_t>((a[i] + b[i]) / 2);
    return mean;
}

void set_pixel(Frame& image, uint32_t x, uint32_t y, std::vector<uint8_t> rgba) {
    std::memcpy(&image.rgba[(size_t{y} * image.width + x) * 4], rgba.data(), 4);
}

Bytes pixel(const Frame& image, uint32_t x, uint32_t y) {
    const auto at = image.rgba.begin() + static_cast<ptrdiff_t>((size_t{y} * image.width + x) * 4);
    return Bytes(at, at + 4);
}

bool contains(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// --- crop_below_rows and detect_fixed_top_inset --------------------------------------------------

TEST(CropBelowRowsTest, KeepsTheRowsBelowAndAtLeastTheLastOne) {
    const Frame image = noise(5, 10, 1);
    struct Case {
        uint32_t rows;
        uint32_t first_kept;
        uint32_t kept;
    };
    for (const Case& c :
         {Case{0, 0, 10}, Case{3, 3, 7}, Case{9, 9, 1}, Case{10, 9, 1}, Case{25, 9, 1}}) {
        SCOPED_TRACE(c.rows);
        const Frame cropped = crop_below_rows(image, c.rows);
        EXPECT_EQ(cropped.width, 5u);
        ASSERT_EQ(cropped.height, c.kept);
        EXPECT_EQ(cropped.rgba, rows_of(image, c.first_kept, c.kept).rgba);
    }
    const Frame empty = crop_below_rows(Frame{5, 0, {}}, 3);
    EXPECT_EQ(empty.height, 0u);
    EXPECT_TRUE(empty.rgba.empty());
}

TEST(FixedTopInsetTest, CountsTestedRowsThatStayUpToTheLimit) {
    struct Case {
        const char* name;
        uint32_t height;
        uint32_t shared_from;  // rows [shared_from, shared_to) are the same in both frames
        uint32_t shared_to;
        uint32_t inset;
    };
    const Case cases[] = {
        {"too short to look", 31, 0, 31, 0},
        {"smallest limit", 32, 0, 32, 8},
        {"limit not a multiple of four", 100, 0, 100, 25},
        {"capped at 140", 600, 0, 600, 140},
        {"only the first row differs", 600, 1, 600, 0},
        {"bar of 28 rows", 600, 0, 28, 28},
        // Rows 29 to 31 are never tested: the first tested row that differs is 32.
        {"bar of 30 rows", 600, 0, 30, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Frame previous = noise(120, c.height, 2);
        Frame current = noise(120, c.height, 3);
        const size_t stride = 120 * 4;
        std::memcpy(current.rgba.data() + c.shared_from * stride,
                    previous.rgba.data() + c.shared_from * stride,
                    (c.shared_to - c.shared_from) * stride);
        EXPECT_EQ(detect_fixed_top_inset(previous, current, 120, c.height), c.inset);
    }
}

// --- stitch_scroll_frame -------------------------------------------------------------------------

// Frames cut from a tall page every 322 rows under a fixed bar of 28 rows, 600 rows high.
class DocumentStitchTest : public ::testing::Test {
  protected:
    static constexpr uint32_t kWidth = 200;
    static constexpr uint32_t kHeight = 600;
    static constexpr uint32_t kShift = 322;

    Frame frame(uint32_t k) const { return under_bar(rows_of(page_, k * kShift, kHeight), bar_); }

    Frame page_ = blocky_document(kWidth, 2000, 10);
    Frame bar_ = blocky_document(kWidth, 28, 11);
};

TEST_F(DocumentStitchTest, AddsTheBarBackToTheOverlapAndAppendsTheScrolledRows) {
    // The composite is unrelated to the frames so the seam shows which rows were averaged.
    const Frame old_composite = noise(kWidth, kHeight, 12);
    Composite composite{old_composite, 1};
    Frame previous = frame(2);
    const Frame current = frame(3);
    FakeScrollLog log(true);

    EXPECT_EQ(stitch_scroll_frame(composite, previous, current, 3, scrolling_capture_config(), log),
              StitchOutcome::rows_appended);

    ASSERT_GE(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[log.lines.size() - 2],
              "Detected overlap: 250 pixels, using 250 pixels (+0px safety) = 43.7%");
    EXPECT_EQ(log.lines.back(),
              "[capture/scrolling/frame 3] static_top_rows=0 fixed_top_inset=28px overlap=250px "
              "(43.7%) effective_step=322px fallback=false");
    EXPECT_TRUE(contains(log.debug_lines, "Frame 3: appending 322 unique rows"));

    const Frame& image = composite.image;
    EXPECT_EQ(composite.frames, 2u);
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, 922u);
    for (uint32_t y = 0; y < 596; ++y) ASSERT_EQ(row(image, y), row(old_composite, y)) << y;
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(row(image, 596 + i), averaged(row(old_composite, 596 + i), row(current, 274 + i)))
            << i;
    }
    for (uint32_t i = 0; i < 322; ++i) ASSERT_EQ(row(image, 600 + i), row(current, 278 + i)) << i;
    EXPECT_EQ(previous.rgba, current.rgba);
}

TEST_F(DocumentStitchTest, SafetyRowsAreAddedUpToTheSearchHeight) {
    struct Case {
        OverlapSafetyRowsHook safety;
        StitchOutcome outcome;
        const char* detected_line;
        const char* summary;
        uint32_t height;
        uint32_t frames;
    };
    const Case cases[] = {
        {+[](uint32_t, uint32_t) -> uint32_t { return 5; }, StitchOutcome::rows_appended,
         "Detected overlap: 250 pixels, using 255 pixels (+5px safety) = 44.6%",
         "[capture/scrolling/frame 3] static_top_rows=0 fixed_top_inset=28px overlap=255px "
         "(44.6%) effective_step=317px fallback=false",
         917, 2},
        // The whole frame is known: nothing is added and the frame counts as unchanged.
        {+[](uint32_t, uint32_t) -> uint32_t { return 1000; }, StitchOutcome::no_unique_rows,
         "Detected overlap: 250 pixels, using 572 pixels (+1000px safety) = 100.0%",
         "[capture/scrolling/frame 3] static_top_rows=0 fixed_top_inset=28px overlap=572px "
         "(100.0%) effective_step=0px fallback=false",
         600, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        ScrollCaptureConfig config = scrolling_capture_config();
        config.overlap_safety_rows = c.safety;
        const Frame old_composite = frame(2);
        Composite composite{old_composite, 1};
        Frame previous = frame(2);
        const Frame current = frame(3);
        FakeScrollLog log(true);

        EXPECT_EQ(stitch_scroll_frame(composite, previous, current, 3, config, log), c.outcome);
        ASSERT_GE(log.lines.size(), 2u);
        EXPECT_EQ(log.lines[log.lines.size() - 2], c.detected_line);
        EXPECT_EQ(log.lines.back(), c.summary);
        EXPECT_EQ(composite.image.height, c.height);
        EXPECT_EQ(composite.frames, c.frames);
        EXPECT_EQ(previous.rgba, current.rgba);
        if (c.outcome == StitchOutcome::no_unique_rows) {
            EXPECT_EQ(composite.image.rgba, old_composite.rgba);
            EXPECT_THAT(log.debug_lines,
                        ::testing::Not(::testing::Contains(HasSubstr("appending"))));
        }
    }
}

TEST_F(DocumentStitchTest, DebugRecordsReportBothSearches) {
    Composite composite{frame(2), 1};
    Frame previous = frame(2);
    FakeScrollLog log(true);
    (void)stitch_scroll_frame(composite, previous, frame(3), 3, scrolling_capture_config(), log);

    ASSERT_EQ(log.records.size(), 2u);
    EXPECT_THAT(log.records[0], ::testing::StartsWith("frame=3 static_top_rows=0 analysis_x=0 "
                                                      "analysis_width=200 analysis_height=600 "
                                                      "best_overlap="));
    // The second record gives the band's height, not the height below the inset.
    EXPECT_THAT(log.records[1],
                ::testing::MatchesRegex("frame=3 static_top_rows=0 fixed_top_inset=28 analysis_x=0 "
                                        "analysis_width=200 analysis_height=600 best_overlap=250 "
                                        "best_score=[01]\\.[0-9]{3} candidates=\\[\\(.*\\)\\]"));
    // Eight candidates: seven separators between them.
    const std::string candidates = log.records[1].substr(log.records[1].find("candidates="));
    EXPECT_EQ(std::count(candidates.begin(), candidates.end(), '('), 8);
    EXPECT_EQ(log.images.at("scroll_analysis_prev_03").rgba, frame(2).rgba);
    EXPECT_EQ(log.images.at("scroll_analysis_curr_03").rgba, frame(3).rgba);
}

// Unrelated frames: the search finds nothing and the fallback overlap decides.
TEST(FallbackStitchTest, AssumesThirtyPercentAndAveragesTheSeamPerChannel) {
    struct Case {
        StaticTopRowsHook static_rows;
        const char* fallback_line;
        const char* summary;
        uint32_t frame_overlap;
        uint32_t overlap;
    };
    const Case cases[] = {
        {nullptr, "Fallback overlap (30%): 180 pixels",
         "[capture/scrolling/frame 1] static_top_rows=0 fixed_top_inset=0px overlap=180px "
         "(30.0%) effective_step=420px fallback=true",
         180, 180},
        // The header rows count towards the frame overlap; the fallback is 30 % of the rest.
        {+[](const Frame&, const Frame&, uint32_t, uint32_t) -> uint32_t { return 40; },
         "Fallback overlap (30%): 168 pixels",
         "[capture/scrolling/frame 1] static_top_rows=40 fixed_top_inset=0px overlap=168px "
         "(30.0%) effective_step=392px fallback=true",
         208, 168},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        ScrollCaptureConfig config = scrolling_capture_config();
        if (c.static_rows) config.detect_static_top_rows = c.static_rows;
        Frame old_composite = noise(120, 600, 20);
        Frame current = noise(120, 600, 21);
        // Channel floors, alpha included, at the last seam row.
        set_pixel(old_composite, 0, 599, {0, 0, 0, 255});
        set_pixel(current, 0, c.frame_overlap - 1, {255, 255, 255, 255});
        set_pixel(old_composite, 1, 599, {10, 20, 30, 255});
        set_pixel(current, 1, c.frame_overlap - 1, {11, 21, 31, 255});
        Composite composite{old_composite, 1};
        Frame previous = noise(120, 600, 22);
        FakeScrollLog log(true);

        EXPECT_EQ(stitch_scroll_frame(composite, previous, current, 1, config, log),
                  StitchOutcome::rows_appended);
        ASSERT_GE(log.lines.size(), 2u);
        EXPECT_EQ(log.lines[log.lines.size() - 2], c.fallback_line);
        EXPECT_EQ(log.lines.back(), c.summary);

        const Frame& image = composite.image;
        const uint32_t step = 600 - c.frame_overlap;
        ASSERT_EQ(image.height, 600 + step);
        EXPECT_EQ(pixel(image, 0, 599), (Bytes{127, 127, 127, 255}));
        EXPECT_EQ(pixel(image, 1, 599), (Bytes{10, 20, 30, 255}));
        for (uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(row(image, 596 + i),
                      averaged(row(old_composite, 596 + i), row(current, c.frame_overlap - 4 + i)));
        }
        EXPECT_EQ(row(image, 595), row(old_composite, 595));
        for (uint32_t i = 0; i < step; ++i) {
            ASSERT_EQ(row(image, 600 + i), row(current, c.frame_overlap + i)) << i;
        }
    }
}

TEST(FallbackStitchTest, SeamIsNeverWiderThanTheComposite) {
    ScrollCaptureConfig config = scrolling_capture_config();
    const Frame old_composite = noise(64, 3, 30);
    Composite composite{old_composite, 1};
    Frame previous = noise(64, 600, 31);
    const Frame current = noise(64, 600, 32);
    FakeScrollLog log;

    EXPECT_EQ(stitch_scroll_frame(composite, previous, current, 1, config, log),
              StitchOutcome::rows_appended);
    ASSERT_EQ(composite.image.height, 3u + 420u);
    for (uint32_t y = 0; y < 3; ++y) {
        EXPECT_EQ(row(composite.image, y), averaged(row(old_composite, y), row(current, 177 + y)));
    }
}

TEST(FallbackStitchTest, TheNarrowerWidthWinsForGood) {
    struct Case {
        uint32_t composite_width;
        uint32_t frame_width;
        uint32_t width;
    };
    for (const Case& c : {Case{800, 780, 780}, Case{800, 820, 800}}) {
        SCOPED_TRACE(c.frame_width);
        const Frame old_composite = noise(c.composite_width, 600, 40);
        Composite composite{old_composite, 1};
        Frame previous = noise(c.frame_width, 600, 41);
        const Frame current = noise(c.frame_width, 600, 42);
        FakeScrollLog log;

        EXPECT_EQ(
            stitch_scroll_frame(composite, previous, current, 1, scrolling_capture_config(), log),
            StitchOutcome::rows_appended);
        const Frame& image = composite.image;
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, 1020u);
        ASSERT_EQ(image.rgba.size(), size_t{c.width} * 1020 * 4);
        EXPECT_EQ(row(image, 0), row(old_composite, 0, c.width));
        EXPECT_EQ(row(image, 599),
                  averaged(row(old_composite, 599, c.width), row(current, 179, c.width)));
        EXPECT_EQ(row(image, 600), row(current, 180, c.width));
        EXPECT_EQ(row(image, 1019), row(current, 599, c.width));
    }
}

TEST(FallbackStitchTest, SearchOfThreeRowsAppendsTheWholeFrameWithoutSeam) {
    const Frame old_composite = noise(64, 10, 50);
    Composite composite{old_composite, 1};
    Frame previous = noise(64, 3, 51);
    const Frame current = noise(64, 3, 52);
    FakeScrollLog log(true);

    EXPECT_EQ(stitch_scroll_frame(composite, previous, current, 2, scrolling_capture_config(), log),
              StitchOutcome::rows_appended);
    ASSERT_GE(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[log.lines.size() - 2], "Fallback overlap (30%): 0 pixels");
    EXPECT_EQ(log.lines.back(),
              "[capture/scrolling/frame 2] static_top_rows=0 fixed_top_inset=0px overlap=0px "
              "(0.0%) effective_step=3px fallback=true");
    EXPECT_TRUE(contains(log.debug_lines,
                         "Warning: overlap is still 0 after fallback, appending full frame"));
    EXPECT_EQ(composite.frames, 2u);
    ASSERT_EQ(composite.image.height, 13u);
    EXPECT_EQ(rows_of(composite.image, 0, 10).rgba, old_composite.rgba);
    EXPECT_EQ(rows_of(composite.image, 10, 3).rgba, current.rgba);
    EXPECT_EQ(previous.rgba, current.rgba);
}

TEST(FallbackStitchTest, StopsOnlyAboveTheHeightLimit) {
    struct Case {
        uint32_t composite_height;
        StitchOutcome outcome;
    };
    for (const Case& c : {Case{29580, StitchOutcome::rows_appended},
                          Case{29581, StitchOutcome::height_limit_passed}}) {
        const uint32_t height = c.composite_height + 420;
        SCOPED_TRACE(height);
        Composite composite{noise(16, c.composite_height, 60), 1};
        Frame previous = noise(16, 600, 61);
        FakeScrollLog log(true);

        EXPECT_EQ(stitch_scroll_frame(composite, previous, noise(16, 600, 62), 5,
                                      scrolling_capture_config(), log),
                  c.outcome);
        EXPECT_EQ(composite.image.height, height);
        EXPECT_EQ(composite.frames, 2u);
        EXPECT_EQ(contains(log.debug_lines, "Stopping: composite height exceeds 30000 pixels"),
                  c.outcome == StitchOutcome::height_limit_passed);
    }
}

TEST(ContentBandStitchTest, AnalysesTheClampedBandOfBothFrames) {
    struct Case {
        ContentBandHook band;
        const char* line;
        uint32_t x;
        uint32_t width;
    };
    const Case cases[] = {
        {+[](const Frame&, const Frame&, uint32_t) {
             return ContentBand{10, 50};
         },
         "Using analysis content band x=10 width=50 (of 120)", 10, 50},
        {+[](const Frame&, const Frame&, uint32_t) {
             return ContentBand{500, 500};
         },
         "Using analysis content band x=119 width=1 (of 120)", 119, 1},
        {+[](const Frame&, const Frame&, uint32_t) {
             return ContentBand{100, 0};
         },
         "Using analysis content band x=100 width=1 (of 120)", 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScrollCaptureConfig config = scrolling_capture_config();
        config.content_band = c.band;
        Composite composite{noise(120, 600, 70), 1};
        Frame previous = noise(120, 600, 71);
        const Frame previous_copy = previous;
        const Frame current = noise(120, 600, 72);
        FakeScrollLog log(true);

        (void)stitch_scroll_frame(composite, previous, current, 7, config, log);
        EXPECT_TRUE(contains(log.debug_lines, c.line));
        const Frame& prev_band = log.images.at("scroll_analysis_prev_07");
        const Frame& curr_band = log.images.at("scroll_analysis_curr_07");
        ASSERT_EQ(prev_band.width, c.width);
        ASSERT_EQ(curr_band.height, 600u);
        for (uint32_t y : {0u, 599u}) {
            for (uint32_t x = 0; x < c.width; ++x) {
                ASSERT_EQ(pixel(prev_band, x, y), pixel(previous_copy, c.x + x, y));
                ASSERT_EQ(pixel(curr_band, x, y), pixel(current, c.x + x, y));
            }
        }
    }
}

// --- encode_scroll_png ---------------------------------------------------------------------------

uint32_t be32(const Bytes& b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 |
           uint32_t{b[at + 3]};
}

// The filter type byte that starts each decompressed row.
Bytes png_row_filters(const Bytes& png, uint32_t width, uint32_t height) {
    Bytes compressed;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = be32(png, at);
        if (std::string(png.begin() + at + 4, png.begin() + at + 8) == "IDAT") {
            compressed.insert(compressed.end(), png.begin() + at + 8,
                              png.begin() + at + 8 + length);
        }
        at += 12 + length;
    }
    const size_t stride = size_t{width} * 4 + 1;
    Bytes raw(stride * height);
    uLongf raw_size = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &raw_size, compressed.data(), compressed.size()), Z_OK);
    EXPECT_EQ(raw_size, raw.size());
    Bytes filters;
    for (uint32_t y = 0; y < height; ++y) filters.push_back(raw[y * stride]);
    return filters;
}

TEST(EncodeScrollPngTest, WritesUnfilteredRgbaOfTheCompositeAndTheSummary) {
    const Composite composite{noise(37, 23, 80), 3};
    FakeScrollLog log;

    auto result = encode_scroll_png(composite, log);
    ASSERT_TRUE(result) << result.error();
    const Bytes& png = result->png;
    EXPECT_EQ(result->width, 37u);
    EXPECT_EQ(result->height, 23u);
    EXPECT_EQ(result->frames, 3u);
    // IHDR: width, height, bit depth 8, colour type 6.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(be32(png, 16), 37u);
    EXPECT_EQ(be32(png, 20), 23u);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 6);
    EXPECT_THAT(png_row_filters(png, 37, 23), ::testing::Each(0));
    auto decoded = test::read_png_strictly(png);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->image.rgba, composite.image.rgba);
    EXPECT_THAT(log.lines, ElementsAre("[capture/scrolling] frames=3 size=37x23 png_bytes=" +
                                       std::to_string(png.size())));
}

TEST(EncodeScrollPngTest, ACompositePastTheLimitIsEncodedInFull) {
    Composite composite{noise(16, 29581, 90), 1};
    Frame previous = noise(16, 600, 91);
    FakeScrollLog log;
    ASSERT_EQ(stitch_scroll_frame(composite, previous, noise(16, 600, 92), 9,
                                  scrolling_capture_config(), log),
              StitchOutcome::height_limit_passed);

    auto result = encode_scroll_png(composite, log);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(be32(result->png, 20), 30001u);
    EXPECT_EQ(result->height, 30001u);
    auto decoded = test::read_png_strictly(result->png);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_TRUE(decoded->image.rgba == composite.image.rgba);
    EXPECT_EQ(log.lines.back(), "[capture/scrolling] frames=2 size=16x30001 png_bytes=" +
                                    std::to_string(result->png.size()));
}

TEST(EncodeScrollPngTest, EncoderFailureIsTheOnlyOutput) {
    Composite composite{noise(4, 4, 1), 1};
    composite.image.rgba.resize(10);  // not 4 x 4 x 4 bytes
    const auto encoder = base::encode_png(base::view_of(composite.image));
    ASSERT_FALSE(encoder);
    FakeScrollLog log;

    auto result = encode_scroll_png(composite, log);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Failed to encode PNG: " + encoder.error());
    EXPECT_TRUE(log.lines.empty());
}

// --- candidate list of the debug records ---------------------------------------------------------

TEST(DebugFormatTest, ScoresAreShortestRoundTripWithAPoint) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0.0"},
        {1.0, "1.0"},
        {0.9412, "0.9412"},
        {0.5, "0.5"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.0001, "0.0001"},
        {0.00012, "0.00012"},
        {5e-5, "5e-5"},
        {9.99e-5, "9.99e-5"},
        {1.5e-12, "1.5e-12"},
        {1e-300, "1e-300"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_debug_score(c.value), c.text) << c.text;
        EXPECT_EQ(std::stod(format_debug_score(c.value)), c.value) << c.text;
    }
}

TEST(DebugFormatTest, CandidateListHoldsAtMostEight) {
    EXPECT_EQ(format_debug_candidates({}), "[]");
    EXPECT_EQ(format_debug_candidates({{255, 0.9412}, {90, 0.0}}), "[(255, 0.9412), (90, 0.0)]");
    std::vector<OverlapCandidate> many;
    for (uint32_t t = 90; t <= 300; t += 10) many.push_back({t, 0.0});
    EXPECT_EQ(format_debug_candidates(many),
              "[(90, 0.0), (100, 0.0), (110, 0.0), (120, 0.0), (130, 0.0), (140, 0.0), (150, 0.0), "
              "(160, 0.0)]");
}

}  // namespace
}  // namespace tarn::scrolling
