// The scrolling capture of real clients on the virtual display: a terminal paging a numbered log,
// the same terminal's own scrollback, and a GTK list whose rows differ only in a number. Each
// picture is checked line by line against the text the client was given: every line once, in
// order, pixel for pixel.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/strict_png.h"
#include "fake_scroll_log.h"
#include "platform/x11/x11_input.h"
#include "platform/x11/x11_screen.h"
#include "platform/x11/x11_window_lookup.h"
#include "real_scroll_clients.h"
#include "scrolling/scrolling_capture_command.h"
// Last: Xlib defines macros (Status, None) that clash with names of ours.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tarn::testing {
namespace {

using scrolling::Frame;

// A private folder for the log file and the capture files, given back however the test ends.
class ScratchFolder {
  public:
    ScratchFolder() {
        char pattern[] = "/tmp/tarn-real-clients-XXXXXX";
        if (mkdtemp(pattern)) path_ = pattern;
        if (const char* old = getenv("XDG_RUNTIME_DIR")) old_ = old;
        setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    }
    ~ScratchFolder() {
        if (old_) {
            setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        std::filesystem::remove_all(path_);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::optional<std::string> old_;
};

// The same, over the columns left of `columns` only.
bool left_rows_equal(const Frame& a, uint32_t a_row, const Frame& b, uint32_t b_row, uint32_t rows,
                     uint32_t columns) {
    if (a.width != b.width || a_row + rows > a.height || b_row + rows > b.height) return false;
    const size_t stride = size_t{a.width} * 4;
    for (uint32_t y = 0; y < rows; ++y) {
        const auto from = a.rgba.begin() + (a_row + y) * stride;
        if (!std::equal(from, from + size_t{columns} * 4, b.rgba.begin() + (b_row + y) * stride)) {
            return false;
        }
    }
    return true;
}

Frame read_picture(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
    auto decoded = test::read_png_strictly(png);
    EXPECT_TRUE(decoded.ok()) << decoded.error();
    return decoded ? decoded->image : Frame{};
}

size_t count_containing(const scrolling::testing::FakeScrollLog& log, const std::string& part) {
    return static_cast<size_t>(
        std::count_if(log.lines.begin(), log.lines.end(),
                      [&](const auto& l) { return l.find(part) != std::string::npos; }));
}

std::string all_lines(const scrolling::testing::FakeScrollLog& log) {
    std::string all;
    for (const auto& line : log.lines) all += line + "\n";
    if (!log.debug_lines.empty()) all += "debug:\n";
    for (const auto& line : log.debug_lines) all += line + "\n";
    return all;
}

struct Capture {
    std::optional<Result<scrolling::ScrollingCapturePayload>> payload;
    Frame picture;
};

Capture capture_window(uint32_t window, platform::x11::X11WindowLookup& windows,
                       scrolling::testing::FakeScrollLog& log) {
    platform::x11::X11Screen screen;
    base::ThreadSleeper sleeper;
    scrolling::ScrollCaptureDeps deps{platform::x11::X11Input::open, screen, sleeper, log,
                                      &windows};
    const auto rect = windows.client_rect(window);
    Capture capture;
    if (!rect) return capture;
    capture.payload = scrolling::scrolling_capture(
        {rect->x, rect->y, rect->width, rect->height, window, std::nullopt}, deps);
    if (capture.payload->ok()) capture.picture = read_picture((**capture.payload).picture.path);
    return capture;
}

TEST(ScrollingRealClients, ATerminalPagingANumberedLogComesOutLineByLine) {
    ScratchFolder scratch;
    constexpr uint32_t kLines = 600;
    write_numbered_log(scratch.path() / "f", kLines);
    Terminal terminal({"-e", "less", (scratch.path() / "f").string()});
    platform::x11::X11WindowLookup windows;
    const auto window = terminal.start(windows);
    ASSERT_TRUE(window.has_value()) << "no terminal window";
    const auto rect = windows.client_rect(*window);
    ASSERT_TRUE(rect.has_value());
    platform::x11::X11Screen screen;
    // The first screen, less's prompt at the bottom.
    Frame at_start;
    ASSERT_TRUE(poll_until([&] {
        at_start = take_at_rest(screen, *rect);
        std::vector<std::string> text;
        for (uint32_t n = 1; n < kRows; ++n) text.push_back(numbered_line(n));
        return terminal_shows(at_start, text);
    })) << "the terminal did not show the log";
    std::vector<std::string> text;
    for (uint32_t n = 1; n < kRows; ++n) text.push_back(numbered_line(n));
    const TerminalFont font(at_start, text);
    ASSERT_EQ(at_start.width, kBorder * 2 + kColumns * kCellWidth);
    ASSERT_EQ(at_start.height, kBorder * 2 + kRows * kCellRows);

    scrolling::testing::FakeScrollLog log(true);
    Capture capture = capture_window(*window, windows, log);
    ASSERT_TRUE(capture.payload && capture.payload->ok())
        << (capture.payload ? capture.payload->error() : "no window") << all_lines(log);
    const auto& payload = **capture.payload;
    EXPECT_EQ(payload.stop, scrolling::ScrollStop::reached_end) << all_lines(log);
    EXPECT_EQ(count_containing(log, "input_mode=DownArrow"), count_containing(log, "input_mode="))
        << "the Down Arrow paged the log throughout\n"
        << all_lines(log);
    const Frame at_end = take_at_rest(screen, *rect);
    EXPECT_EQ(terminal_picture_mismatch(capture.picture, at_start, at_end, font, 1, kLines), "")
        << all_lines(log);
}

TEST(ScrollingRealClients, ATerminalsOwnScrollbackTurnedByTheWheelComesOutLineByLine) {
    ScratchFolder scratch;
    constexpr uint32_t kLines = 600;
    write_numbered_log(scratch.path() / "f", kLines);
    // The log printed, then a title that says so, then a program that reads nothing and shows no
    // key that is pressed.
    Terminal terminal({"-sl", "2000", "-e", "sh", "-c",
                       "cat '" + (scratch.path() / "f").string() +
                           "'; printf '\\033]2;printed\\007'; stty -echo; exec sleep 100000"});
    platform::x11::X11WindowLookup windows;
    const auto window = terminal.start(windows);
    ASSERT_TRUE(window.has_value()) << "no terminal window";
    const auto rect = windows.client_rect(*window);
    ASSERT_TRUE(rect.has_value());
    platform::x11::X11Screen screen;
    // The terminal keeps a view turned back as far from the end as it was: output that comes
    // later moves it. The wheel turns once the terminal has taken in the whole log, which the
    // title, written after it, says.
    ASSERT_TRUE(poll_until([&] {
        const auto facts = windows.facts(*window);
        return facts && facts->title == "printed";
    })) << "the terminal did not take in the whole log";

    // Back to the top of the scrollback, by the wheel over the terminal.
    std::vector<std::string> text;
    for (uint32_t n = 1; n <= kRows; ++n) text.push_back(numbered_line(n));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XTestFakeMotionEvent(display, -1, rect->x + 200, rect->y + 200, CurrentTime);
    Frame at_start;
    const bool at_top = poll_until([&] {
        for (int i = 0; i < 40; ++i) {
            XTestFakeButtonEvent(display, 4, True, CurrentTime);
            XTestFakeButtonEvent(display, 4, False, CurrentTime);
        }
        XSync(display, False);
        at_start = take_at_rest(screen, *rect);
        return terminal_shows(at_start, text);
    });
    XCloseDisplay(display);
    ASSERT_TRUE(at_top) << "the terminal did not scroll back to the log's first line";
    const TerminalFont font(at_start, text);

    scrolling::testing::FakeScrollLog log(true);
    Capture capture = capture_window(*window, windows, log);
    ASSERT_TRUE(capture.payload && capture.payload->ok())
        << (capture.payload ? capture.payload->error() : "no window") << all_lines(log);
    const auto& payload = **capture.payload;
    EXPECT_EQ(payload.stop, scrolling::ScrollStop::reached_end) << all_lines(log);
    EXPECT_GT(count_containing(log, "input_mode=Wheel"), 0u) << all_lines(log);
    const Frame at_end = take_at_rest(screen, *rect);
    // At the end the terminal shows the log's last lines and the empty line with the cursor.
    EXPECT_EQ(terminal_picture_mismatch(capture.picture, at_start, at_end, font, 1, kLines), "")
        << all_lines(log);
}

// Columns at the list's right edge where its scrolling indicator shows.
constexpr uint32_t kIndicatorColumns = 16;

TEST(ScrollingRealClients, AGtkListOfRowsThatDifferOnlyInANumberComesOutRowByRow) {
    ScratchFolder scratch;
    constexpr uint32_t kItems = 3000, kHeight = 640;
    List list(kItems, kHeight);
    ASSERT_TRUE(list.start()) << "the list did not start";
    platform::x11::X11WindowLookup windows;
    const auto rect = windows.client_rect(list.window);
    ASSERT_TRUE(rect.has_value());
    platform::x11::X11Screen screen;
    const Frame at_start = take_at_rest(screen, *rect);

    scrolling::testing::FakeScrollLog log;
    Capture capture = capture_window(list.window, windows, log);
    ASSERT_TRUE(capture.payload && capture.payload->ok())
        << (capture.payload ? capture.payload->error() : "no window") << all_lines(log);
    const auto& payload = **capture.payload;
    const Frame& picture = capture.picture;
    // The list is far longer than a capture holds: it stops at its frame limit.
    EXPECT_EQ(payload.stop, scrolling::ScrollStop::frame_limit) << all_lines(log);
    EXPECT_EQ(payload.frames, scrolling::kScrollingCaptureMaxFrames) << all_lines(log);

    // The truth, screen by screen: the list itself shows each row at the top of its view, below
    // its fixed column header, as it stands now (the row the capture selected still selected).
    // The scrolling indicator, which the list draws over its right edge while it scrolls and
    // fades afterwards, is no part of a row: the rows are compared left of it.
    const uint32_t columns = at_start.width - kIndicatorColumns;
    const auto same_rows = [&](const Frame& a, uint32_t a_row, const Frame& b, uint32_t b_row,
                               uint32_t count) {
        return left_rows_equal(a, a_row, b, b_row, count, columns);
    };
    ASSERT_TRUE(list.show_row_at_top(0));
    // The picture holds the first screen as the capture's click left it, that row selected; the
    // Down Arrow then moved the selection a row down, in place, and the wheel scrolled. The same
    // click selects that row again.
    const Frame before_click = take_at_rest(screen, *rect);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XTestFakeMotionEvent(display, -1, rect->x + static_cast<int>(rect->width / 2),
                         rect->y + static_cast<int>(rect->height / 3), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XCloseDisplay(display);
    EXPECT_TRUE(poll_until([&] { return take(screen, *rect).rgba != before_click.rgba; }, 30s))
        << "the click changed nothing";
    const Frame top = take_at_rest(screen, *rect);
    // The column header: the rows above the first item, which the list keeps in place; below
    // it, one row further down the list shows what stood a row lower.
    const Frame one_down = [&] {
        EXPECT_TRUE(list.show_row_at_top(1));
        return take_at_rest(screen, *rect);
    }();
    const uint32_t rows = list.row_height;
    uint32_t header = 0;
    while (header < 60 &&
           !same_rows(top, header + rows, one_down, header, top.height - header - rows)) {
        ++header;
    }
    ASSERT_GT(header, 0u);
    ASSERT_LT(header, 60u);
    ASSERT_TRUE(same_rows(picture, 0, top, 0, header)) << "the header stands first, once";
    const uint32_t shown = (at_start.height - header) / rows;
    const uint32_t held = (picture.height - header) / rows;
    ASSERT_GT(held, shown);
    // The frames after the first two (the first pass measures one notch) brought on average
    // more than 0.65 of a view each, near the 0.7 they aim at; in this list, whole notches kept
    // below the target bring 0.59.
    EXPECT_GT(held - shown, (payload.frames - 2) * shown * 65 / 100) << all_lines(log);
    for (uint32_t first = 0; first + 1 < held; first += shown - 1) {
        ASSERT_TRUE(list.show_row_at_top(first));
        const Frame truth = take_at_rest(screen, *rect);
        for (uint32_t i = first; i < std::min(held - 1, first + shown - 1); ++i) {
            ASSERT_TRUE(
                same_rows(picture, header + i * rows, truth, header + (i - first) * rows, rows))
                << "item " << i + 1 << " of the picture is not the list's item " << i + 1 << "\n"
                << all_lines(log);
        }
    }
}

}  // namespace
}  // namespace tarn::testing
