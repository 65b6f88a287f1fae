// The scrolling capture against a real document window on the virtual display: real XTest
// input, real screen pictures, the stitched file read back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "analysis_test_images.h"
#include "base/clock.h"
#include "base/strict_png.h"
#include "fake_scroll_log.h"
#include "fake_scrolling_desktop.h"
#include "platform/x11/x11_escape_watch.h"
#include "platform/x11/x11_input.h"
#include "platform/x11/x11_screen.h"
#include "scrolling/scrolling_capture_command.h"
#include "scrolling/scrolling_capture_runner.h"
// Last: Xlib defines macros (Status, None) that clash with names of ours.
#include <X11/extensions/XTest.h>

#include <thread>

#include "scrolling_document_window.h"

namespace tarn::testing {
namespace {

// A private XDG_RUNTIME_DIR for the capture files, given back however the test ends.
class RuntimeFolder {
  public:
    RuntimeFolder() {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/tarn-scrolling-test-XXXXXX";
        if (mkdtemp(pattern)) path_ = pattern;
        // The old value is copied before setenv runs, because setenv may invalidate the pointer
        // that getenv returned. The optional keeps "was not set" apart from "was set to an empty
        // string", and the destructor treats the two differently.
        if (const char* old = getenv("XDG_RUNTIME_DIR")) old_ = old;
        setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    }
    ~RuntimeFolder() {
        if (old_) {
            setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        // The capture files go with the folder, so a test has to read its picture back while its
        // RuntimeFolder is still in scope.
        std::filesystem::remove_all(path_);
    }

  private:
    std::filesystem::path path_;
    std::optional<std::string> old_;
};

// Whether the viewer drew its first screen within 5 s.
bool painted_in_time(const ScrollingDocumentWindow& viewer) {
    // 500 waits of 10 ms make the 5 s. The count that painted() reads is atomic and is raised by
    // the viewer's own thread, so polling it here needs no lock.
    for (int i = 0; i < 500 && !viewer.painted(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return viewer.painted();
}

TEST(ScrollingCapture, StitchesARealWindowsWholeDocumentIntoOneFile) {
    RuntimeFolder runtime;
    constexpr unsigned kWidth = 640, kHeight = 600, kPageHeight = 2200;
    const auto page = scrolling::testing::document_picture(kWidth, kPageHeight);
    // With no title the window is override-redirect, so no window manager moves or frames it. It
    // stands exactly at (200, 150), and the rectangle given to the capture below therefore holds
    // the viewer's pixels alone.
    ScrollingDocumentWindow viewer(page.rgba, kPageHeight, 200, 150, kWidth, kHeight);
    ASSERT_TRUE(viewer.ok());
    ASSERT_TRUE(painted_in_time(viewer));

    platform::x11::X11Screen screen;
    base::ThreadSleeper sleeper;
    scrolling::testing::FakeScrollLog log;
    scrolling::ScrollCaptureDeps deps{platform::x11::X11Input::open, screen, sleeper, log};
    auto payload =
        scrolling::scrolling_capture({200, 150, kWidth, kHeight, std::nullopt, std::nullopt}, deps);
    ASSERT_TRUE(payload.ok()) << payload.error();

    // The viewer's offset is the page row at the top of its view, so the end is 2200 - 600 = 1600,
    // which is 40 steps of the default 40 rows.
    EXPECT_EQ(viewer.scrolled(), kPageHeight - kHeight) << "the viewer was scrolled to its end";
    EXPECT_GT(viewer.key_presses(), 0u);
    EXPECT_EQ(payload->picture.width, kWidth);
    EXPECT_EQ(payload->picture.height, kPageHeight);
    EXPECT_EQ(payload->stop, scrolling::ScrollStop::reached_end);
    std::ifstream file(payload->picture.path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function named png.
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
    auto decoded = test::read_png_strictly(png);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_TRUE(decoded->image.rgba == page.rgba) << "the file shows the document, row for row";
    for (const auto& line : log.lines) std::printf("%s\n", line.c_str());
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
}

// Rows of the picture that are not those of the truth, and the rows either has beyond the other.
unsigned rows_unlike(const std::vector<uint8_t>& picture, const std::vector<uint8_t>& truth,
                     unsigned width) {
    // Four bytes a pixel: at a width of 640 a row is 2560 bytes. Rows are compared by position,
    // with no attempt to realign, so one row missing near the top also counts the rows below it
    // wherever they differ from their neighbours.
    const size_t stride = size_t{width} * 4;
    const size_t rows = std::min(picture.size(), truth.size()) / stride;
    // Starts from the difference in length. A picture of 2036 rows against a truth of 2000 begins
    // at 36, so a picture that is merely cut short or too long cannot come out as 0.
    unsigned unlike = static_cast<unsigned>(
        (std::max(picture.size(), truth.size()) - std::min(picture.size(), truth.size())) / stride);
    for (size_t y = 0; y < rows; ++y) {
        unlike += !std::equal(picture.begin() + y * stride, picture.begin() + (y + 1) * stride,
                              truth.begin() + y * stride);
    }
    return unlike;
}

TEST(ScrollingCapture, AClockInTheFixedHeaderStandsOnceAndTheDocumentComesOutWhole) {
    RuntimeFolder runtime;
    constexpr unsigned kWidth = 640, kHeight = 600, kPageHeight = 2000, kHeaderRows = 36;
    const auto page = scrolling::testing::document_picture(kWidth, kPageHeight);
    const auto header =
        scrolling::testing::make_frame(kWidth, kHeaderRows, [](uint32_t x, uint32_t y) {
            return scrolling::testing::Rgb{40, static_cast<uint8_t>(80 + y * 3),
                                           static_cast<uint8_t>(x / 16 % 2 ? 200 : 120)};
        });
    ViewerOptions options;
    options.header_rgba = header.rgba;
    options.header_height = kHeaderRows;
    // The box covers columns 520 to 583 and rows 10 to 25, wholly inside the 36 header rows. The
    // viewer draws the clock only in header rows, and the truth built below relies on it touching
    // no document row.
    options.header_clock = ViewerOptions::Box{520, 10, 64, 16};
    ScrollingDocumentWindow viewer(page.rgba, kPageHeight, 200, 150, kWidth, kHeight, {}, options);
    ASSERT_TRUE(viewer.ok());
    ASSERT_TRUE(painted_in_time(viewer));

    platform::x11::X11Screen screen;
    base::ThreadSleeper sleeper;
    scrolling::testing::FakeScrollLog log;
    scrolling::ScrollCaptureDeps deps{platform::x11::X11Input::open, screen, sleeper, log};
    // Ticks have been counted since the viewer's thread started, so the count before the capture
    // is subtracted out. Three more ticks, 50 ms apart, show that the header really changed while
    // pictures were being taken.
    const unsigned ticks_before = viewer.clock_ticks();
    auto payload =
        scrolling::scrolling_capture({200, 150, kWidth, kHeight, std::nullopt, std::nullopt}, deps);
    ASSERT_TRUE(payload.ok()) << payload.error();
    std::string all;
    for (const auto& line : log.lines) all += line + "\n";
    EXPECT_GE(viewer.clock_ticks(), ticks_before + 3) << "the clock went on during the capture";
    EXPECT_EQ(payload->stop, scrolling::ScrollStop::reached_end) << all;
    // The header takes 36 of the 600 rows, leaving a view of 564 for the document, so the last
    // offset is 2000 - 564 = 1436. The viewer gets there by a shortened step, from 1400.
    EXPECT_EQ(viewer.scrolled(), kPageHeight - (kHeight - kHeaderRows));
    auto decoded = test::read_png_strictly(read_file(payload->picture.path));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    auto picture = decoded->image;
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeaderRows + kPageHeight) << all;

    // The clock as it stood at one tick, once; around it the header, then every document row
    // once, in order.
    const auto& box = *options.header_clock;
    // The box's top left pixel, at byte (10 * 640 + 520) * 4 = 27680. It serves only the failure
    // message below.
    const uint8_t* first = &picture.rgba[(size_t{box.y} * kWidth + box.x) * 4];
    std::optional<unsigned> tick;
    // Tries each tick the viewer has reached so far and stops at the first whose whole box
    // matches. Each pixel is held against the same t, so a box stitched from two different ticks
    // fails. Alpha is left out, as clock_pixel gives three channels.
    for (unsigned t = 0; t <= viewer.clock_ticks() && !tick; ++t) {
        bool same = true;
        for (unsigned y = 0; y < box.height && same; ++y) {
            for (unsigned x = 0; x < box.width && same; ++x) {
                const uint8_t* p = &picture.rgba[(size_t{box.y + y} * kWidth + box.x + x) * 4];
                const auto want = ScrollingDocumentWindow::clock_pixel(t, x, y);
                same = p[0] == want[0] && p[1] == want[1] && p[2] == want[2];
            }
        }
        if (same) tick = t;
    }
    EXPECT_TRUE(tick.has_value()) << "the clock's box holds one whole tick, starting "
                                  << int(first[0]) << "," << int(first[1]) << "," << int(first[2]);
    auto truth = header.rgba;
    truth.insert(truth.end(), page.rgba.begin(), page.rgba.end());
    // The clock's pixels are copied from the picture into the truth, since the tick caught differs
    // from run to run. The tick search above has judged them already; the comparison below then
    // judges everything outside the box.
    for (unsigned y = box.y; y < box.y + box.height; ++y) {
        for (unsigned x = box.x; x < box.x + box.width; ++x) {
            const size_t at = (size_t{y} * kWidth + x) * 4;
            std::copy_n(&picture.rgba[at], 4, &truth[at]);
        }
    }
    EXPECT_EQ(rows_unlike(picture.rgba, truth, kWidth), 0u) << all;
}

TEST(ScrollingCapture, AListWhoseDownArrowFirstMovesTheSelectionComesOutWhole) {
    RuntimeFolder runtime;
    constexpr unsigned kWidth = 640, kHeight = 600, kPageHeight = 2100, kItemRows = 30;
    constexpr int kLeft = 200, kTop = 150;
    const auto page = scrolling::testing::document_picture(kWidth, kPageHeight);
    ViewerOptions options;
    options.item_rows = kItemRows;
    ScrollingDocumentWindow viewer(page.rgba, kPageHeight, kLeft, kTop, kWidth, kHeight, {},
                                   options);
    ASSERT_TRUE(viewer.ok());
    ASSERT_TRUE(painted_in_time(viewer));

    platform::x11::X11Screen screen;
    base::ThreadSleeper sleeper;
    scrolling::testing::FakeScrollLog log;
    scrolling::ScrollCaptureDeps deps{platform::x11::X11Input::open, screen, sleeper, log};
    // The user clicked the fourth item, at (210, 100) of the window.
    auto payload = scrolling::scrolling_capture({kLeft, kTop, kWidth, kHeight, std::nullopt,
                                                 platform::ScreenPoint{kLeft + 210, kTop + 100}},
                                                deps);
    ASSERT_TRUE(payload.ok()) << payload.error();
    std::string all;
    for (const auto& line : log.lines) all += line + "\n";
    // The click was asked for in screen pixels, (410, 250), and the viewer reports it relative to
    // its window at (200, 150), hence (210, 100).
    EXPECT_EQ(viewer.last_click(), (std::pair{210, 100})) << "the click went where the user's did";
    EXPECT_EQ(payload->stop, scrolling::ScrollStop::reached_end) << all;
    EXPECT_GT(viewer.wheel_notches(), 0u);
    // Items count from 0: the click at row 100 selects 100 / 30 = 3. On the Down Arrow the next
    // item ends at row (3 + 2) * 30 = 150, within the 600 in view, so the selection moves to 4
    // without scrolling. Wheel notches leave it there.
    EXPECT_EQ(viewer.selected(), 4)
        << "one Down Arrow moved the selection, then the wheel scrolled";
    EXPECT_EQ(viewer.scrolled(), kPageHeight - kHeight);
    auto decoded = test::read_png_strictly(read_file(payload->picture.path));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    ASSERT_EQ(decoded->image.width, kWidth);
    ASSERT_EQ(decoded->image.height, kPageHeight) << all;
    // The list as it stood at the user's click: the clicked item selected.
    auto truth = page.rgba;
    // Item 3 fills rows 90 to 119, bytes 230400 up to 307200. Item 4 stays plain in the truth
    // although it is the one selected at the end, so a picture that took in the moved selection
    // would fail.
    for (size_t i = size_t{3} * kItemRows * kWidth * 4; i < size_t{4} * kItemRows * kWidth * 4;
         ++i) {
        // Every fourth byte is alpha, which stays as it is: the viewer inverts only the three
        // colour channels.
        if (i % 4 != 3) truth[i] = static_cast<uint8_t>(255 - truth[i]);
    }
    EXPECT_EQ(rows_unlike(decoded->image.rgba, truth, kWidth), 0u) << all;
}

TEST(ScrollingCapture, EscapeEndsARunningCaptureWithTheRowsStitchedSoFar) {
    RuntimeFolder runtime;
    // The end lies 12000 - 400 = 11600 rows down, 290 steps of 40, so plenty of document is left
    // when Escape comes after about 1200 rows.
    constexpr unsigned kWidth = 480, kHeight = 400, kPageHeight = 12000;
    const auto page = scrolling::testing::document_picture(kWidth, kPageHeight);
    ScrollingDocumentWindow viewer(page.rgba, kPageHeight, 200, 150, kWidth, kHeight);
    ASSERT_TRUE(viewer.ok());
    ASSERT_TRUE(painted_in_time(viewer));

    platform::x11::X11Screen screen;
    base::ThreadSleeper sleeper;
    scrolling::testing::FakeScrollLog log;
    scrolling::ScrollingCaptureRunner runner(platform::x11::X11EscapeWatch::start);
    std::optional<Result<scrolling::ScrollingCapturePayload>> payload;
    // The capture blocks until it ends, so it runs on a thread of its own while this one plays the
    // user. The lambda holds references to the locals above, and payload and log must not be read
    // here before the join.
    std::thread worker([&] {
        payload = runner.run({200, 150, kWidth, kHeight, std::nullopt, std::nullopt},
                             {platform::x11::X11Input::open, screen, sleeper, log});
    });
    // Once the viewer has moved well into its document, the user presses Escape.
    for (int i = 0; i < 2000 && viewer.scrolled() < 1200; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The wait above gives up after 2000 * 10 ms = 20 s; this tells a viewer that never got that
    // far from one that did.
    EXPECT_GE(viewer.scrolled(), 1200u);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
    XTestFakeKeyEvent(display, escape, True, CurrentTime);
    // The release matters as much as the press: without it the server would go on holding Escape
    // down after this test.
    XTestFakeKeyEvent(display, escape, False, CurrentTime);
    // Sends the buffered key events and waits until the server has processed them. Without it they
    // could stay in this connection's buffer while the join below waits for a capture that never
    // saw the key.
    XSync(display, False);
    worker.join();
    XCloseDisplay(display);

    ASSERT_TRUE(payload.has_value());
    ASSERT_TRUE(payload->ok()) << payload->error();
    // The first star unwraps the optional, the second the Result; both were asserted just above.
    const auto& result = **payload;
    std::string all;
    for (const auto& line : log.lines) all += line + "\n";
    EXPECT_EQ(result.stop, scrolling::ScrollStop::cancelled) << all;
    EXPECT_LT(viewer.scrolled(), kPageHeight - kHeight) << "it ended before the document did";
    // The rows seen are those scrolled past plus the one view still showing: stopped at offset
    // 1200, the picture would have 1200 + 400 = 1600 rows. A step taken by the viewer but not
    // stitched would break the equality.
    EXPECT_EQ(result.picture.height, viewer.scrolled() + kHeight) << "every row shown is kept";
    std::ifstream file(result.picture.path, std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
    auto decoded = test::read_png_strictly(png);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    // With three iterators std::equal compares as many bytes as the picture has, so this checks it
    // against the beginning of the longer page. The page must be at least as long as the picture.
    EXPECT_TRUE(
        std::equal(decoded->image.rgba.begin(), decoded->image.rgba.end(), page.rgba.begin()))
        << "the rows stitched so far, row for row";
}

}  // namespace
}  // namespace tarn::testing
