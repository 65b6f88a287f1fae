// Whole documents through the capture loop against a fake viewer: every case's picture is
// checked row for row against the document it shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/png_codec.h"
#include "fake_scroll_log.h"
#include "fake_scrolling_desktop.h"
#include "fakes/fake_clock.h"
#include "scrolling/scroll_capture_loop.h"
#include "test_documents.h"

namespace tarn::scrolling {
namespace {

using namespace testing;

constexpr uint32_t kWidth = 480;

// One simulated window and what it shows. A header or footer without rows means there is none, and
// a scroll bar of width 0 likewise. `animated` is placed in rows of the page, `animated_header` in
// rows of the header, which are also the first rows of the finished picture.
struct Viewer {
    Frame page;
    uint32_t height = 300;
    uint32_t pixels_per_step = 40;
    Frame header;
    Frame footer;
    uint32_t scroll_bar = 0;
    std::optional<platform::ScreenRect> animated;
    std::optional<platform::ScreenRect> animated_header;
};

Viewer viewer(Frame page, uint32_t height = 300, uint32_t pixels_per_step = 40) {
    Viewer v;
    v.page = std::move(page);
    v.height = height;
    v.pixels_per_step = pixels_per_step;
    return v;
}

// The viewer is a function so that a case's page is drawn when its turn comes in the loop, not for
// all cases at once during static initialisation.
struct Case {
    const char* name;
    std::function<Viewer()> viewer;
};

// A function that returns a value can't use ASSERT, so a failed decode is recorded and an empty
// frame goes on to fail the comparisons that follow.
Frame decode(const std::vector<uint8_t>& png) {
    auto decoded = base::decode_png(png);
    EXPECT_TRUE(decoded.ok()) << decoded.error();
    return decoded ? decoded->image : Frame{};
}

// Blanks the columns [x0, x1) of rows [y0, y1): what an animation leaves undecided.
Frame without(Frame picture, const platform::ScreenRect& area) {
    // Rows are clipped to the picture but columns are not, so the area must lie within the
    // picture's width.
    for (uint32_t y = area.y; y < area.y + area.height && y < picture.height; ++y) {
        for (uint32_t x = area.x; x < area.x + area.width; ++x) set_pixel(picture, x, y, {});
    }
    return picture;
}

// The sizes are picked for their remainders and overlaps. The page of 943 rows scrolls 643 rows in
// a window of 300, which at 40 a step is 16 steps and three rows over. At 333 rows a step, a
// window of 420 keeps just 87 rows in common between two frames.
const Case kDocuments[] = {
    {"text paragraphs", [] { return viewer(text_section(kWidth, 1500, 3)); }},
    {"pictures between paragraphs",
     [] {
         return viewer(stack({text_section(kWidth, 200, 4), picture_section(kWidth, 260, 5),
                              text_section(kWidth, 300, 6), picture_section(kWidth, 140, 7),
                              text_section(kWidth, 250, 8)}));
     }},
    {"blank gaps",
     [] {
         return viewer(stack({text_section(kWidth, 240, 9), blank_section(kWidth, 70),
                              text_section(kWidth, 160, 10), blank_section(kWidth, 60),
                              text_section(kWidth, 300, 11)}));
     }},
    {"a table of identical rows taller than the window",
     [] {
         // The table covers page rows 150 to 709, so a 300-row window whose top lies anywhere from
         // row 150 to row 410 shows nothing but table rows, and many shifts look equally good.
         return viewer(stack({text_section(kWidth, 150, 12), table_section(kWidth, 560, 23),
                              text_section(kWidth, 260, 13)}));
     }},
    {"a header fixed at the top",
     [] {
         Viewer v = viewer(text_section(kWidth, 1200, 14));
         v.header = bar_section(kWidth, 36, 1);
         return v;
     }},
    {"a status bar and the frame's border fixed at the bottom",
     [] {
         Viewer v = viewer(text_section(kWidth, 1200, 15));
         v.footer = stack({bar_section(kWidth, 22, 2), solid_frame(kWidth, 3, {20, 20, 20})});
         return v;
     }},
    {"header and footer with a blank gap at the top",
     [] {
         // The page itself begins with 40 blank rows, so there is no detail right below the header
         // to tell where the fixed part ends.
         Viewer v = viewer(stack({blank_section(kWidth, 40), text_section(kWidth, 900, 16)}));
         v.header = bar_section(kWidth, 30, 3);
         v.footer = bar_section(kWidth, 18, 4);
         return v;
     }},
    {"a scroll bar strip at the right",
     [] {
         Viewer v = viewer(text_section(kWidth, 1100, 17));
         v.scroll_bar = 12;
         return v;
     }},
    {"a last scroll of three rows",
     [] { return viewer(text_section(kWidth, 300 + 40 + 3 * 200 + 3, 18)); }},
    {"one row per step", [] { return viewer(text_section(kWidth, 900, 19), 300, 1); }},
    {"seven rows per step", [] { return viewer(text_section(kWidth, 1000, 20), 300, 7); }},
    {"53 rows per step", [] { return viewer(text_section(kWidth, 1300, 21), 300, 53); }},
    {"333 rows per step", [] { return viewer(text_section(kWidth, 2000, 22), 420, 333); }},
    {"a clock in the fixed header",
     [] {
         Viewer v = viewer(text_section(kWidth, 1200, 24));
         v.header = bar_section(kWidth, 36, 5);
         // The clock covers rows 10 to 23 of the 36-row header and 60 of its 480 columns. The rest
         // of those rows stands still, and the header must still be recognised as fixed.
         v.animated_header = platform::ScreenRect{400, 10, 60, 14};
         return v;
     }},
    {"a clock in the fixed header and the status bar",
     [] {
         Viewer v = viewer(text_section(kWidth, 1000, 25));
         v.header = bar_section(kWidth, 30, 6);
         v.footer = bar_section(kWidth, 20, 7);
         v.animated_header = platform::ScreenRect{20, 4, 100, 22};
         return v;
     }},
    // Only the digits tell one line from the next: a numbered log in a terminal, a list.
    {"numbered lines, one line per Down Arrow",
     [] { return viewer(numbered_lines_section(kWidth, 300), 300, 13); }},
    {"numbered lines, a few lines per wheel notch",
     [] { return viewer(numbered_lines_section(kWidth, 400, 995, 23), 320, 69); }},
    {"numbered lines under a header, above a status line",
     [] {
         Viewer v = viewer(numbered_lines_section(kWidth, 240), 300, 13);
         v.header = bar_section(kWidth, 24, 8);
         // The status line is drawn by the same function as the content, so it looks like one more
         // page line and differs by standing still.
         v.footer = numbered_lines_section(kWidth, 1, 7);
         return v;
     }},
    {"an animated element",
     [] {
         Viewer v = viewer(text_section(kWidth, 1200, 23));
         v.animated = platform::ScreenRect{300, 500, 40, 40};
         return v;
     }},
};

TEST(ScrollDocuments, EveryDocumentComesOutRowForRow) {
    for (const Case& c : kDocuments) {
        SCOPED_TRACE(c.name);
        const Viewer v = c.viewer();
        // The window lies away from the screen's origin, so mixing up screen and window
        // coordinates would capture the wrong area.
        const platform::ScreenRect window{100, 50, kWidth, v.height};
        FakeScrollingDesktop desktop(v.page, window);
        desktop.pixels_per_step = v.pixels_per_step;
        desktop.header = v.header;
        desktop.footer = v.footer;
        desktop.scroll_bar_width = v.scroll_bar;
        desktop.animated = v.animated;
        desktop.animated_header = v.animated_header;
        base::FakeSleeper sleeper;
        FakeScrollLog log;
        ScrollCaptureDeps deps{desktop.input_factory(), desktop, sleeper, log};
        auto result = start_scroll_capture(scrolling_capture_config(), window.x, window.y,
                                           window.width, window.height, 50, deps);
        ASSERT_TRUE(result.ok()) << result.error();
        Frame picture = decode(result->png);
        // The expected picture is the header once, the whole page, then the footer once. An absent
        // bar enters as a frame of full width and no rows, so the stacking needs no special case.
        Frame truth = stack({v.header.height ? v.header : Frame{kWidth, 0, {}}, v.page,
                             v.footer.height ? v.footer : Frame{kWidth, 0, {}}});
        if (v.scroll_bar != 0) {
            // The capture finds the strip by itself and may cut a little more than the bar: for 12
            // columns, a width from 464 to 468 passes. These checks are fatal because the expected
            // picture is then cut to the same width.
            ASSERT_GE(picture.width, kWidth - 16);
            ASSERT_LE(picture.width, kWidth - v.scroll_bar);
            truth = left_columns(truth, picture.width);
        }
        if (v.animated) {
            // The animated area is given in page rows, while the picture has the header above the
            // page, so the area moves down by the header's height before it is blanked in both
            // pictures.
            platform::ScreenRect area = *v.animated;
            area.y += v.header.height;
            picture = without(std::move(picture), area);
            truth = without(std::move(truth), area);
        }
        if (v.animated_header) {
            picture = without(std::move(picture), *v.animated_header);
            truth = without(std::move(truth), *v.animated_header);
        }
        EXPECT_EQ(picture.height, truth.height);
        // The height is compared separately above, so a missing tail and wrong rows are reported
        // as different failures.
        EXPECT_EQ(rows_unlike(picture, truth), 0u);
        std::string all;
        for (const auto& line : log.lines) all += line + "\n";
        // A matching picture isn't enough: the loop must also have stopped because it recognised
        // the end of the document. The whole log is printed if it stopped for another reason.
        EXPECT_EQ(log.lines.back(), "[capture/scrolling] stop=end") << all;
    }
}

}  // namespace
}  // namespace tarn::scrolling
