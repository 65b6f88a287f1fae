/*
 * Stitches synthetic frames and compares the result with rows taken straight from the page they
 * came from. A test usually cuts windows out of a page with view, starts a composite from the
 * first, passes each later one to stitch_scroll_frame and ends with finish_composite. The
 * `previous` frame is shared state along this path: an accepted frame replaces it, so the next
 * shift is measured from there, while a refused frame leaves it alone. Further tests take the
 * encoded PNG apart chunk by chunk and pin down the text format of the debug scores.
 */
#include "scrolling/stitching.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "analysis_test_images.h"
#include "base/png_codec.h"
#include "base/strict_png.h"
#include "fake_scrolling_desktop.h"
#include "scrolling/fake_scroll_log.h"
#include "scrolling/fixed_bands.h"
#include "scrolling/scroll_debug_format.h"

namespace tarn::scrolling {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Bytes = std::vector<uint8_t>;
using scrolling::testing::FakeScrollLog;

// Independent random pixels, alpha included: unrelated frames that no search can align.
Frame noise(uint32_t width, uint32_t height, uint32_t seed) {
    // The standard fixes mt19937's output for a given seed, so the same seed gives the same
    // picture on every run and platform.
    std::mt19937 random(seed);
    Frame frame{width, height, Bytes(size_t{width} * height * 4)};
    for (auto& byte : frame.rgba) byte = static_cast<uint8_t>(random());
    return frame;
}

Bytes row(const Frame& image, uint32_t y) {
    // Widening to size_t before multiplying keeps the byte offset from overflowing 32 bits in tall
    // images.
    const auto begin = image.rgba.begin() + static_cast<ptrdiff_t>(size_t{y} * image.width * 4);
    return Bytes(begin, begin + static_cast<ptrdiff_t>(size_t{image.width} * 4));
}

Frame rows_of(const Frame& image, uint32_t first, uint32_t count) {
    Frame part{image.width, count, {}};
    for (uint32_t y = 0; y < count; ++y) {
        const Bytes r = row(image, first + y);
        part.rgba.insert(part.rgba.end(), r.begin(), r.end());
    }
    return part;
}

// --- stitch_scroll_frame and finish_composite --------------------------------------------------

// What a window of `height` rows shows of `page` scrolled by `offset`, under a fixed `header`
// and above a fixed `footer`.
Frame view(const Frame& page, uint32_t offset, uint32_t height, const Frame& header = {},
           const Frame& footer = {}) {
    Frame frame{page.width, 0, {}};
    // The subtraction is unsigned, so header and footer together must fit into `height`. With 200
    // rows, a header of 20 and a footer of 6, the page gets 174.
    const uint32_t rows = height - header.height - footer.height;
    frame.rgba.insert(frame.rgba.end(), header.rgba.begin(), header.rgba.end());
    const Frame shown = rows_of(page, offset, rows);
    frame.rgba.insert(frame.rgba.end(), shown.rgba.begin(), shown.rgba.end());
    frame.rgba.insert(frame.rgba.end(), footer.rgba.begin(), footer.rgba.end());
    frame.height = height;
    return frame;
}

// The width comes from the first part, so the list must not be empty and all parts must be equally
// wide. A part may have no rows.
Frame stacked(const std::vector<const Frame*>& parts) {
    Frame all{parts.front()->width, 0, {}};
    for (const Frame* part : parts) {
        all.rgba.insert(all.rgba.end(), part->rgba.begin(), part->rgba.end());
        all.height += part->height;
    }
    return all;
}

TEST(StitchScrollFrameTest, AppendsExactlyTheNewRowsAndKeepsHeaderAndFooterOnce) {
    const Frame page = noise(96, 400, 3);
    const Frame header = noise(96, 20, 4);
    const Frame footer = noise(96, 6, 5);
    struct Case {
        uint32_t first_shift, second_shift;
    } cases[] = {{1, 2}, {3, 150}, {40, 40}, {137, 11}, {162, 162}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first_shift << " then " << c.second_shift);
        FakeScrollLog log;
        Frame previous = view(page, 0, 200, header, footer);
        Composite composite = start_composite(previous);
        StitchStep step = stitch_scroll_frame(
            composite, previous, view(page, c.first_shift, 200, header, footer), 1, 40, log);
        // Both calls pass 40 as the expected shift, yet shifts such as 1 or 150 must come out
        // exactly: in content that doesn't repeat, the match decides and not the expectation.
        EXPECT_EQ(step.outcome, StitchOutcome::rows_appended);
        EXPECT_EQ(step.shift, c.first_shift);
        EXPECT_EQ(step.scrolling_rows, 174u);
        const uint32_t offset = c.first_shift + c.second_shift;
        // The view is cut at the total offset, but the shift reported is the second one alone,
        // because the first call put its frame into `previous`.
        step = stitch_scroll_frame(composite, previous, view(page, offset, 200, header, footer), 2,
                                   40, log);
        EXPECT_EQ(step.shift, c.second_shift);
        finish_composite(composite, previous);
        // For shifts of 40 and 40 this is 80 + 174 = 254 page rows, each present once, between one
        // header and one footer.
        const Frame shown = rows_of(page, 0, offset + 174);
        EXPECT_EQ(composite.image.rgba, stacked({&header, &shown, &footer}).rgba);
        // The frame that started the composite is counted as well as the two stitched onto it.
        EXPECT_EQ(composite.frames, 3u);
    }
}

TEST(StitchScrollFrameTest, RepeatedContentFollowsTheExpectedShift) {
    // Rows repeat every 16: shifts 24, 40, 56 ... all fit.
    const Frame period = noise(96, 16, 6);
    Frame page{96, 0, {}};
    for (int i = 0; i < 30; ++i) {
        page.rgba.insert(page.rgba.end(), period.rgba.begin(), period.rgba.end());
        page.height += 16;
    }
    // The view really moved by 40 rows, but with a period of 16 a shift of 56 fits just as well.
    // The expected shift picks between them, so expecting 56 gives 56.
    for (uint32_t expected : {40u, 56u}) {
        FakeScrollLog log;
        Frame previous = view(page, 0, 200);
        Composite composite = start_composite(previous);
        const StitchStep step =
            stitch_scroll_frame(composite, previous, view(page, 40, 200), 1, expected, log);
        EXPECT_EQ(step.shift, expected);
    }
    // Halfway between two fitting shifts there is no telling which one it was.
    FakeScrollLog log;
    Frame previous = view(page, 0, 200);
    Composite composite = start_composite(previous);
    const StitchStep step =
        stitch_scroll_frame(composite, previous, view(page, 40, 200), 1, 48, log);
    // 48 lies eight rows from both 40 and 56, so the expectation favours neither.
    EXPECT_EQ(step.outcome, StitchOutcome::ambiguous_shift);
    // Nor without a measured step to go by: nothing is appended.
    FakeScrollLog unmeasured_log;
    Frame unmeasured_previous = view(page, 0, 200);
    Composite unmeasured = start_composite(unmeasured_previous);
    const StitchStep guess = stitch_scroll_frame(
        unmeasured, unmeasured_previous, view(page, 40, 200), 1, std::nullopt, unmeasured_log);
    EXPECT_EQ(guess.outcome, StitchOutcome::ambiguous_shift);
    // The height is still that of the first frame: an ambiguous shift leaves the composite
    // untouched.
    EXPECT_EQ(unmeasured.image.height, 200u);
    EXPECT_EQ(unmeasured_log.lines.back(),
              "[capture/scrolling/frame 1] the content repeats: stopping with the rows stitched "
              "so far");
}

TEST(StitchScrollFrameTest, WithoutAReliableOverlapNothingIsAppendedOrGuessed) {
    struct Case {
        const char* name;
        Frame current;
    };
    const Frame page = noise(96, 900, 7);
    const Frame blank = testing::solid_frame(96, 200, {250, 250, 250});
    // A view moved by 300 rows shares none with a frame of 200. The 190-row view does overlap the
    // first frame, but its differing size is enough to refuse it.
    const Case cases[] = {
        {"moved further than a frame", view(page, 300, 200)},
        {"another picture altogether", noise(96, 200, 8)},
        {"another size", view(page, 10, 190)},
        {"only blank rows where they could meet", blank},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeScrollLog log;
        Frame previous = view(page, 0, 200);
        Composite composite = start_composite(previous);
        const StitchStep step = stitch_scroll_frame(composite, previous, c.current, 1, 40, log);
        EXPECT_EQ(step.outcome, StitchOutcome::no_reliable_overlap);
        EXPECT_EQ(previous.rgba, view(page, 0, 200).rgba) << "the previous frame stays";
        // The refused frame didn't replace `previous`, so finishing closes the picture with the
        // last frame that was stitched, here the first view itself.
        finish_composite(composite, previous);
        EXPECT_EQ(composite.image.rgba, view(page, 0, 200).rgba);
        EXPECT_EQ(log.lines.back(),
                  "[capture/scrolling/frame 1] no reliable overlap: stopping with the rows "
                  "stitched so far");
    }
}

// A selection moved from one item to the next: 40 full-width rows changed, the rest stood still.
TEST(StitchScrollFrameTest, AChangeInPlaceIsNoScrollOnlyBeforeAStepWasMeasured) {
    const Frame page = noise(96, 900, 10);
    Frame selected = view(page, 0, 200);
    for (uint32_t y = 60; y < 100; ++y) {
        for (uint32_t x = 0; x < 96; ++x) testing::set_pixel(selected, x, y, {20, 40, 200});
    }
    for (bool measured : {false, true}) {
        SCOPED_TRACE(measured ? "measured" : "first pass");
        FakeScrollLog log;
        Frame previous = view(page, 0, 200);
        Composite composite = start_composite(previous);
        const StitchStep step =
            stitch_scroll_frame(composite, previous, selected, 1,
                                measured ? std::optional<uint32_t>(40) : std::nullopt, log);
        EXPECT_EQ(composite.image.rgba, view(page, 0, 200).rgba) << "nothing appended";
        // The same pair of frames is judged by whether a step length is known. With one, the frame
        // counts as a lost overlap and `previous` stays. Without one, it counts as a change in
        // place and becomes the new `previous`. The composite stays the same either way.
        if (measured) {
            EXPECT_EQ(step.outcome, StitchOutcome::no_reliable_overlap);
            EXPECT_EQ(previous.rgba, view(page, 0, 200).rgba);
        } else {
            EXPECT_EQ(step.outcome, StitchOutcome::no_unique_rows);
            EXPECT_EQ(step.shift, 0u);
            EXPECT_TRUE(step.changed_in_place);
            EXPECT_EQ(previous.rgba, selected.rgba) << "later frames are compared with it";
        }
    }
}

TEST(StitchScrollFrameTest, AnAnimationInPlaceDoesNotHideTheShift) {
    const Frame page = noise(160, 600, 9);
    FakeScrollLog log;
    Frame previous = view(page, 0, 200);
    Composite composite = start_composite(previous);
    // The page moves by 70 rows although 40 is expected, so the shift has to come from the pixels
    // beside the redrawn patch, which covers 20 of the 160 columns.
    Frame current = view(page, 70, 200);
    // An element of 20 x 30 pixels redrawn between the two frames.
    for (uint32_t y = 50; y < 80; ++y) {
        for (uint32_t x = 40; x < 60; ++x) testing::set_pixel(current, x, y, {1, 2, 3});
    }
    const StitchStep step = stitch_scroll_frame(composite, previous, current, 1, 40, log);
    EXPECT_EQ(step.outcome, StitchOutcome::rows_appended);
    EXPECT_EQ(step.shift, 70u);
    EXPECT_EQ(composite.image.height, 270u);
}

// A frame's columns [first, first + width) painted `colour` over the rows [top, end).
void paint(Frame& frame, uint32_t first, uint32_t width, uint32_t top, uint32_t end,
           testing::Rgb colour) {
    // Rows are clipped to the frame, so a band may run past the bottom; columns are not clipped
    // and must fit the width.
    for (uint32_t y = top; y < std::min(end, frame.height); ++y) {
        for (uint32_t x = first; x < first + width; ++x) testing::set_pixel(frame, x, y, colour);
    }
}

// Takes the first `columns` pixels of each row, so `columns` must not exceed the image's width.
Frame left_columns(const Frame& image, uint32_t columns) {
    Frame part{columns, image.height, {}};
    for (uint32_t y = 0; y < image.height; ++y) {
        const auto from = image.rgba.begin() + static_cast<ptrdiff_t>(size_t{y} * image.width * 4);
        part.rgba.insert(part.rgba.end(), from, from + static_cast<ptrdiff_t>(columns) * 4);
    }
    return part;
}

// Scrolls a window of 500 rows down a page of text-like lines 300 rows a pass, each frame drawn
// over by `draw` (frame number, the page row at its top), and stitches every frame.
struct StitchedScroll {
    // `steps` holds one entry fewer than there were frames, since the first frame starts the
    // composite. `expected` is the header followed by the whole page, without anything `draw`
    // painted over it.
    Composite composite;
    std::vector<StitchStep> steps;
    Frame expected;
};

StitchedScroll stitch_scroll(const Frame& page, const Frame& header,
                             const std::function<void(Frame&, uint32_t, uint32_t)>& draw,
                             FakeScrollLog& log) {
    constexpr uint32_t kHeight = 500, kPass = 300;
    const uint32_t rows = kHeight - header.height;
    StitchedScroll scroll;
    std::vector<uint32_t> offsets;
    for (uint32_t offset = 0; offset + rows < page.height; offset += kPass)
        offsets.push_back(offset);
    // The last window ends exactly at the page's end, so the last pass is usually shorter. A page
    // of 2400 rows without a header gives offsets 0, 300, ... 1800 and then 1900, a final shift of
    // 100.
    offsets.push_back(page.height - rows);
    const auto frame_at = [&](uint32_t k) {
        Frame frame = view(page, offsets[k], kHeight, header);
        draw(frame, k, offsets[k]);
        return frame;
    };
    Frame previous = frame_at(0);
    scroll.composite = start_composite(previous);
    for (uint32_t k = 1; k < offsets.size(); ++k) {
        // The first pass has no measured step to go by; later ones expect 300 rows, which the
        // shorter last pass doesn't fulfil and must still be matched.
        scroll.steps.push_back(
            stitch_scroll_frame(scroll.composite, previous, frame_at(k), k,
                                k == 1 ? std::nullopt : std::optional<uint32_t>(kPass), log));
    }
    finish_composite(scroll.composite, previous);
    scroll.expected = stacked({&header, &page});
    return scroll;
}

// A scroll bar beside a fixed header, and an overlay indicator that shows only once the view
// scrolls, 15 columns in from the edge: neither moves with the content, and neither may stop
// the capture or stand in the picture at every seam.
TEST(StitchScrollFrameTest, AStripThatStandsStillOverTheContentIsLeftOutOfThePicture) {
    constexpr uint32_t kWidth = 400;
    const Frame page = testing::document_picture(kWidth, 2400);
    const Frame header = testing::make_frame(
        kWidth, 48, [](uint32_t x, uint32_t y) { return testing::noise_pixel(x, y, 5); });
    struct Case {
        const char* name;
        bool sticky_header;
        bool overlay;
        uint32_t strip;
    };
    for (const Case& c : {Case{"a scroll bar beside a sticky header", true, false, 14},
                          Case{"an overlay indicator", false, true, 18}}) {
        SCOPED_TRACE(c.name);
        FakeScrollLog log;
        const Frame top = c.sticky_header ? header : Frame{kWidth, 0, {}};
        const auto draw = [&](Frame& frame, uint32_t k, uint32_t offset) {
            // 452 is the 500-row window less the 48-row header. With that header the last offset
            // puts the thumb at row 460, and its 40 rows then end at the bottom edge.
            const uint32_t thumb = offset * (frame.height - 40) / (page.height - 452);
            if (c.overlay) {
                // Frame 0 has no indicator, so the strip can't be found from the first frame and
                // shows up after the composite has begun.
                if (k > 0) paint(frame, kWidth - 18, 4, thumb, thumb + 30, {60, 60, 60});
            } else {
                // The track runs over the full height, beside the header too, and the thumb is
                // painted over it afterwards; the other order would hide the thumb.
                paint(frame, kWidth - 14, 14, 0, frame.height, {230, 230, 230});
                paint(frame, kWidth - 14, 14, thumb, thumb + 40, {120, 120, 120});
            }
        };
        StitchedScroll scroll = stitch_scroll(page, top, draw, log);
        for (const StitchStep& step : scroll.steps) {
            ASSERT_EQ(step.outcome, StitchOutcome::rows_appended);
        }
        const Frame& picture = scroll.composite.image;
        // The cut starts at the strip's left edge and takes everything to its right. The indicator
        // is 4 columns wide but begins 18 from the edge, so 382 of 400 columns remain.
        EXPECT_EQ(picture.width, kWidth - c.strip);
        EXPECT_EQ(picture.height, scroll.expected.height);
        EXPECT_TRUE(picture.rgba == left_columns(scroll.expected, kWidth - c.strip).rgba)
            << "every row once, without the strip";
    }
}

// An information bar casts a translucent shadow over the top rows of the moving content; a
// pager's status line has its text replaced. Both stand beside rows that moved, and both are
// fixed.
TEST(StitchScrollFrameTest, AShadowOverTheContentAndAReplacedStatusLineAreFixedRows) {
    constexpr uint32_t kWidth = 400;
    const Frame page = testing::document_picture(kWidth, 2400);
    const Frame bar = testing::make_frame(
        kWidth, 40, [](uint32_t x, uint32_t y) { return testing::noise_pixel(x, y, 3); });
    {
        SCOPED_TRACE("a shadow");
        FakeScrollLog log;
        const auto shade = [&](Frame& frame, uint32_t, uint32_t) {
            // The shadow covers the six rows right below the bar. The content under it moves while
            // the darkening stays, so these rows match neither a fixed band nor a shifted page
            // exactly.
            for (uint32_t y = bar.height; y < bar.height + 6; ++y) {
                for (uint32_t x = 0; x < kWidth; ++x) {
                    uint8_t* p = frame.rgba.data() + (size_t{y} * kWidth + x) * 4;
                    // The product is computed as int, so a byte can't overflow: 200 becomes 600 /
                    // 4 = 150. The loop covers three channels and leaves alpha alone.
                    for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(p[i] * 3 / 4);
                }
            }
        };
        StitchedScroll scroll = stitch_scroll(page, bar, shade, log);
        for (const StitchStep& step : scroll.steps) {
            ASSERT_EQ(step.outcome, StitchOutcome::rows_appended);
        }
        // The expected picture shows the shadow once, as in the first frame: 40 bar rows and page
        // rows 0 to 459. Page rows from 460 on must come from places the shadow didn't touch.
        Frame first = view(page, 0, 500, bar);
        shade(first, 0, 0);
        const Frame rest = rows_of(page, 460, page.height - 460);
        EXPECT_TRUE(scroll.composite.image.rgba == stacked({&first, &rest}).rgba);
    }
    {
        SCOPED_TRACE("a status line");
        const Frame border = testing::solid_frame(kWidth, 2, {90, 90, 90});
        // Builds a footer of 13 + 2 = 15 rows. `salt` changes the noise standing in for text in
        // columns 2 to 39, while the background and the border stay the same.
        const auto status = [&](uint32_t salt) {
            Frame line = testing::solid_frame(kWidth, 13, {250, 250, 245});
            for (uint32_t y = 3; y < 10; ++y) {
                for (uint32_t x = 2; x < 40; ++x)
                    testing::set_pixel(line, x, y, testing::noise_pixel(x, y, salt));
            }
            return stacked({&line, &border});
        };
        const Frame before_footer = status(1), after_footer = status(2);
        const Frame previous = view(page, 1800, 500, {}, before_footer);
        const Frame current = view(page, 1915, 500, {}, after_footer);
        // The content moved by 115 rows and the status text was replaced, yet the whole 15-row
        // footer must be reported as fixed, and no rows at the top.
        EXPECT_EQ(detect_fixed_bands(previous, current), (FixedBands{0, 15}));
    }
}

// A selection moved from one item to the next of a list whose items differ only in a number:
// the two items fit a shift of one item, but the rest of the view stood still.
TEST(StitchScrollFrameTest, ASelectionThatMovedIsAChangeInPlaceThoughAShiftFitsIt) {
    constexpr uint32_t kItem = 20;
    const auto list = [&](uint32_t selected) {
        return testing::make_frame(400, 600, [&](uint32_t x, uint32_t y) {
            const uint32_t item = y / kItem, in_item = y % kItem;
            testing::Rgb c{250, 250, 250};
            // This noise depends on the row within the item and not on the item, so the first 200
            // columns look the same in every unselected item.
            if (in_item >= 5 && in_item < 15 && x < 200) c = testing::noise_pixel(x, in_item, 1);
            // These 30 columns use a salt made from the item's index, and are all that tells one
            // unselected item from another.
            if (in_item >= 5 && in_item < 15 && x >= 200 && x < 230) {
                c = testing::noise_pixel(x, in_item, 100 + item);
            }
            // Applied last, so it recolours text and background of the selected item alike;
            // inverting red keeps the text visible in it.
            if (item == selected) c = {static_cast<uint8_t>(255 - c.r), 40, 200};
            return c;
        });
    };
    FakeScrollLog log;
    Frame previous = list(10);
    Composite composite = start_composite(previous);
    // Items 10 and 11 change, 40 of 600 rows. Item 11 before and item 10 now are both unselected
    // and lie 20 rows apart, so they suggest a shift of 20, but the 28 other items contradict it
    // by standing still.
    const StitchStep step =
        stitch_scroll_frame(composite, previous, list(11), 1, std::nullopt, log);
    EXPECT_EQ(step.outcome, StitchOutcome::no_unique_rows);
    EXPECT_TRUE(step.changed_in_place);
    EXPECT_EQ(composite.image.rgba, list(10).rgba) << "nothing appended";
}

// --- encode_scroll_png ---------------------------------------------------------------------------

uint32_t be32(const Bytes& b, size_t at) {
    // PNG stores its integers with the highest byte first. Each byte is widened to uint32_t before
    // the shift, so a top byte of 128 or more doesn't run into the sign bit of an int.
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 |
           uint32_t{b[at + 3]};
}

// The filter type byte that starts each decompressed row.
Bytes png_row_filters(const Bytes& png, uint32_t width, uint32_t height) {
    Bytes compressed;
    // Starts behind the 8-byte signature. A chunk is a 4-byte length, a 4-byte type, the data and
    // a 4-byte checksum, so the next one begins 12 + length bytes further on.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = be32(png, at);
        // An encoder may split the image data over several IDAT chunks. Together they form one
        // zlib stream, so they are joined before decompressing.
        if (std::string(png.begin() + at + 4, png.begin() + at + 8) == "IDAT") {
            compressed.insert(compressed.end(), png.begin() + at + 8,
                              png.begin() + at + 8 + length);
        }
        at += 12 + length;
    }
    // Each row has one filter byte in front of its pixels: a width of 37 gives 149 bytes, and 23
    // rows give 3427.
    const size_t stride = size_t{width} * 4 + 1;
    Bytes raw(stride * height);
    // uncompress reads this as the room available and overwrites it with the size produced, so
    // comparing it afterwards also catches a stream that ends early.
    uLongf raw_size = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &raw_size, compressed.data(), compressed.size()), Z_OK);
    EXPECT_EQ(raw_size, raw.size());
    Bytes filters;
    for (uint32_t y = 0; y < height; ++y) filters.push_back(raw[y * stride]);
    return filters;
}

TEST(EncodeScrollPngTest, WritesUnfilteredRgbaOfTheCompositeAndTheSummary) {
    Composite composite = start_composite(noise(37, 23, 80));
    // Set by hand to show that the summary prints the composite's own count; no frames are
    // stitched here.
    composite.frames = 3;
    FakeScrollLog log;

    auto result = encode_scroll_png(composite, log);
    ASSERT_TRUE(result) << result.error();
    const Bytes& png = *result;
    // IHDR: width, height, bit depth 8, colour type 6.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    // The IHDR data starts at byte 16, after the signature (8), the chunk length (4) and the type
    // (4). Width, height, bit depth and colour type follow at 16, 20, 24 and 25.
    EXPECT_EQ(be32(png, 16), 37u);
    EXPECT_EQ(be32(png, 20), 23u);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 6);
    // Filter type 0 means the row's bytes are stored as they are.
    EXPECT_THAT(png_row_filters(png, 37, 23), ::testing::Each(0));
    auto decoded = test::read_png_strictly(png);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->image.rgba, composite.image.rgba);
    EXPECT_THAT(log.lines, ElementsAre("[capture/scrolling] frames=3 size=37x23 png_bytes=" +
                                       std::to_string(png.size())));
}

TEST(EncodeScrollPngTest, ACompositePastTheLimitIsEncodedInFull) {
    // A document whose next 100 rows take the picture past 30000 rows.
    const Frame page = noise(64, 700, 90);
    Composite composite = start_composite(rows_of(page, 0, 600));
    // The 29301 rows of noise bring the height to 29901, so appending 100 rows ends at 30001. They
    // go in at the top because the bottom rows must stay those of `previous` for the next frame to
    // line up.
    const Frame tall_top = noise(64, 29901 - 600, 91);
    composite.image.rgba.insert(composite.image.rgba.begin(), tall_top.rgba.begin(),
                                tall_top.rgba.end());
    composite.image.height += tall_top.height;
    Frame previous = rows_of(page, 0, 600);
    FakeScrollLog log;
    const StitchStep step =
        stitch_scroll_frame(composite, previous, rows_of(page, 100, 600), 9, 100, log);
    // This outcome still includes the append: the rows that crossed the limit are in the picture,
    // as the height of 30001 below confirms.
    EXPECT_EQ(step.outcome, StitchOutcome::height_limit_passed);

    auto result = encode_scroll_png(composite, log);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(be32(*result, 20), 30001u);
    auto decoded = test::read_png_strictly(*result);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_TRUE(decoded->image.rgba == composite.image.rgba);
    EXPECT_EQ(log.lines.back(), "[capture/scrolling] frames=2 size=64x30001 png_bytes=" +
                                    std::to_string(result->size()));
}

TEST(EncodeScrollPngTest, EncoderFailureIsTheOnlyOutput) {
    Composite composite = start_composite(noise(4, 4, 1));
    composite.image.rgba.resize(10);  // not 4 x 4 x 4 bytes
    // The encoder is called directly to learn its own message, which encode_scroll_png must pass
    // on behind its prefix.
    const auto encoder = base::encode_png(base::view_of(composite.image));
    ASSERT_FALSE(encoder);
    FakeScrollLog log;

    auto result = encode_scroll_png(composite, log);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Failed to encode PNG: " + encoder.error());
    // The summary line belongs to a successful encode, so a failure must not leave one in the log.
    EXPECT_TRUE(log.lines.empty());
}

// --- candidate list of the debug records ---------------------------------------------------------

TEST(DebugFormatTest, ScoresAreShortestRoundTripWithAPoint) {
    struct Case {
        double value;
        const char* text;
    };
    // Whole numbers keep ".0". Values from 0.0001 up are written out, and smaller ones switch to
    // an exponent, without a point if one digit is enough. A third needs 16 digits and 0.1 + 0.2
    // needs 17 to be told from their neighbours.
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
        // Reading the text back must give the identical double, so the comparison is exact and has
        // no tolerance.
        EXPECT_EQ(std::stod(format_debug_score(c.value)), c.value) << c.text;
    }
}

TEST(DebugFormatTest, CandidateListHoldsAtMostEight) {
    EXPECT_EQ(format_debug_candidates({}), "[]");
    EXPECT_EQ(format_debug_candidates({{255, 0.9412}, {90, 0.0}}), "[(255, 0.9412), (90, 0.0)]");
    std::vector<OverlapCandidate> many;
    // Makes 22 candidates, from 90 to 300. The list must stop after the eighth, 160, with no sign
    // that more were left out.
    for (uint32_t t = 90; t <= 300; t += 10) many.push_back({t, 0.0});
    EXPECT_EQ(format_debug_candidates(many),
              "[(90, 0.0), (100, 0.0), (110, 0.0), (120, 0.0), (130, 0.0), (140, 0.0), (150, 0.0), "
              "(160, 0.0)]");
}

}  // namespace
}  // namespace tarn::scrolling
