// The scrolling capture of real clients on the virtual display: a terminal paging a numbered log,
// the same terminal's own scrollback (by a program that shows typed keys and by one that does
// not), a GTK list whose rows differ only in a number, a browser page with a sticky header and a
// scroll bar, a GTK list dialog and a GTK text editor with overlay indicators. The terminals' and
// the browser's pictures are read back line by line against the text they were given: every line
// once, in order, pixel for pixel; the dialog's and the editor's lines each once, a row height
// apart, their numbers read back in order by the digits the program drew on its first screen,
// with no copy of the indicator beside them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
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
#include "base/json.h"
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
#include <X11/keysym.h>
#include <cairo-pdf.h>
#include <cairo.h>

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

// Whether rows of two pictures are the same over their `columns` leftmost columns.
bool left_rows_equal(const Frame& a, uint32_t a_row, const Frame& b, uint32_t b_row, uint32_t rows,
                     uint32_t columns) {
    if (a.width < columns || b.width < columns || a_row + rows > a.height ||
        b_row + rows > b.height) {
        return false;
    }
    for (uint32_t y = 0; y < rows; ++y) {
        const auto from = a.rgba.begin() + size_t{a_row + y} * a.width * 4;
        if (!std::equal(from, from + size_t{columns} * 4,
                        b.rgba.begin() + size_t{b_row + y} * b.width * 4)) {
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

// Sends one key, as typed, to the window with the focus.
void type_key(KeySym key) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
}

// Fresh, less shows the file's name at the bottom; after a command, its prompt, which reads
// "(END)" once the last screen is shown.
TEST(ScrollingRealClients, ATerminalPagingANumberedLogComesOutLineByLine) {
    struct Case {
        uint32_t lines;
        bool command_first;
    };
    for (const Case c : {Case{600, false}, Case{300, true}}) {
        SCOPED_TRACE(c.command_first ? "after a command" : "freshly opened");
        ScratchFolder scratch;
        const uint32_t lines = c.lines;
        write_numbered_log(scratch.path() / "f", lines);
        Terminal terminal({"-e", "less", (scratch.path() / "f").string()});
        platform::x11::X11WindowLookup windows;
        const auto window = terminal.start(windows);
        ASSERT_TRUE(window.has_value()) << "no terminal window";
        const auto rect = windows.client_rect(*window);
        ASSERT_TRUE(rect.has_value());
        platform::x11::X11Screen screen;
        std::vector<std::string> text;
        for (uint32_t n = 1; n < kRows; ++n) text.push_back(numbered_line(n));
        // The first screen, less's prompt at the bottom.
        Frame at_start;
        ASSERT_TRUE(poll_until([&] {
            at_start = take_at_rest(screen, *rect);
            return terminal_shows(at_start, text);
        })) << "the terminal did not show the log";
        if (c.command_first) {
            const Frame fresh = at_start;
            ASSERT_TRUE(poll_until([&] {
                const auto focused = windows.focused_window();
                if (!focused || *focused != *window) return false;
                type_key(XK_g);
                at_start = take_at_rest(screen, *rect);
                return at_start.rgba != fresh.rgba;
            })) << "less did not take the command";
        }
        const TerminalFont font(at_start, text);
        ASSERT_EQ(at_start.width, kBorder * 2 + kColumns * kCellWidth);
        ASSERT_EQ(at_start.height, kBorder * 2 + kRows * kCellRows);

        scrolling::testing::FakeScrollLog log(true);
        Capture capture = capture_window(*window, windows, log);
        ASSERT_TRUE(capture.payload && capture.payload->ok())
            << (capture.payload ? capture.payload->error() : "no window") << all_lines(log);
        const auto& payload = **capture.payload;
        EXPECT_EQ(payload.stop, scrolling::ScrollStop::reached_end) << all_lines(log);
        EXPECT_EQ(count_containing(log, "input_mode=DownArrow"),
                  count_containing(log, "input_mode="))
            << "the Down Arrow paged the log throughout\n"
            << all_lines(log);
        const Frame at_end = take_at_rest(screen, *rect);
        EXPECT_EQ(terminal_picture_mismatch(capture.picture, at_start, at_end, font, 1, lines), "")
            << all_lines(log);
    }
}

// The terminal's own scrollback, turned back to the log's first line by the wheel, and captured
// by the wheel. `program`: what runs in the terminal once the log is printed.
void capture_the_scrollback(const std::string& program, bool typed_key_moves_the_view) {
    ScratchFolder scratch;
    constexpr uint32_t kLines = 400;
    write_numbered_log(scratch.path() / "f", kLines);
    // The log printed, then a title that says so, then the program.
    Terminal terminal({"-sl", "2000", "-e", "sh", "-c",
                       "cat '" + (scratch.path() / "f").string() +
                           "'; printf '\\033]2;printed\\007'; " + program});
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
    EXPECT_EQ(count_containing(log, "the Down Arrow moved the view elsewhere"),
              typed_key_moves_the_view ? 1u : 0u)
        << all_lines(log);
    const Frame at_end = take_at_rest(screen, *rect);
    // At the end the terminal shows the log's last lines and the line with the cursor (and
    // what the key typed there).
    EXPECT_EQ(terminal_picture_mismatch(capture.picture, at_start, at_end, font, 1, kLines), "")
        << all_lines(log);
}

// A program that reads nothing and shows no key that is pressed: the key moves nothing.
TEST(ScrollingRealClients, ATerminalsOwnScrollbackTurnedByTheWheelComesOutLineByLine) {
    capture_the_scrollback("stty -echo; exec sleep 100000", false);
}

// A program that reads its input and shows it, as a shell does: the key is typed there, and the
// terminal jumps to its end to show it.
TEST(ScrollingRealClients, ATerminalThatShowsTheTypedKeyIsTakenBackAndTurnedByTheWheel) {
    capture_the_scrollback("exec cat", true);
}

// --- Programs that draw a scroll bar or an indicator ----------------------------------------

// Rows of the picture, top down, where column `x` shows one colour for `least` rows or more.
struct ColourRun {
    uint32_t first = 0;
    uint32_t rows = 0;
    uint8_t r = 0, g = 0, b = 0;
};

std::vector<ColourRun> colour_runs(const Frame& picture, uint32_t x, uint32_t least) {
    std::vector<ColourRun> runs;
    for (uint32_t y = 0; y < picture.height;) {
        const uint8_t* p = &picture.rgba[(size_t{y} * picture.width + x) * 4];
        uint32_t end = y + 1;
        while (end < picture.height &&
               std::equal(p, p + 3, &picture.rgba[(size_t{end} * picture.width + x) * 4])) {
            ++end;
        }
        if (end - y >= least) runs.push_back({y, end - y, p[0], p[1], p[2]});
        y = end;
    }
    return runs;
}

// The marks a scroll bar's thumb or an overlay indicator leaves in the picture's rightmost
// columns: runs of a near-neutral grey, darker than a trough, that stand out from the page.
size_t indicator_marks(const Frame& picture, uint32_t columns) {
    size_t most = 0;
    for (uint32_t x = picture.width - std::min(columns, picture.width); x < picture.width; ++x) {
        size_t marks = 0;
        for (const ColourRun& run : colour_runs(picture, x, 8)) {
            const int low = std::min({run.r, run.g, run.b});
            const int high = std::max({run.r, run.g, run.b});
            if (high - low <= 16 && low > 60 && high < 225) ++marks;
        }
        most = std::max(most, marks);
    }
    return most;
}

// Lines of a page, each with a swatch whose colour says its number, so that the picture can be
// read back exactly: swatch n is (30 + 50 * (n / 200), 20 + n % 200, 210).
constexpr uint32_t kSwatchRows = 20;
std::optional<uint32_t> swatch_number(const ColourRun& run) {
    if (run.b != 210 || run.r < 30 || (run.r - 30) % 50 != 0 || run.g < 20 || run.g >= 220) {
        return std::nullopt;
    }
    return (run.r - 30) / 50 * 200 + (run.g - 20);
}

// Says where the swatches read down the picture's column `x` are not 1 .. `last`, once each, in
// order and whole.
std::string swatch_mismatch(const Frame& picture, uint32_t x, uint32_t last) {
    uint32_t expected = 1;
    for (const ColourRun& run : colour_runs(picture, x, 2)) {
        const auto n = swatch_number(run);
        if (!n) continue;
        if (*n != expected) {
            return "line " + std::to_string(*n) + " stands where line " + std::to_string(expected) +
                   " should, at row " + std::to_string(run.first);
        }
        if (run.rows != kSwatchRows) {
            return "line " + std::to_string(*n) + " is " + std::to_string(run.rows) + " rows high";
        }
        ++expected;
    }
    if (expected != last + 1) return "the picture ends before line " + std::to_string(expected);
    return {};
}

// A long page with a sticky header in a browser whose scroll bar shows beside it.
TEST(ScrollingRealClients, ABrowserPageWithAStickyHeaderAndAScrollBarComesOutLineByLine) {
    ScratchFolder scratch;
    constexpr uint32_t kLines = 300;
    {
        std::ofstream page(scratch.path() / "page.html");
        page << "<!doctype html><html><head><style>"
                "body{margin:0;font:15px sans-serif;background:#fff}"
                "header{position:sticky;top:0;height:64px;background:rgb(52,68,86);color:#fff}"
                ".l{height:24px;display:flex;align-items:center}"
                ".s{width:40px;height:20px;margin-right:10px}"
                "</style></head><body><header>A sticky header</header>";
        for (uint32_t n = 1; n <= kLines; ++n) {
            page << "<div class=l><span class=s style=\"background:rgb(" << 30 + 50 * (n / 200)
                 << "," << 20 + n % 200 << ",210)\"></span>line number " << n << "</div>";
        }
        page << "</body></html>";
    }
    std::vector<std::string> args{"--no-first-run",
                                  "--no-default-browser-check",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--disable-gpu",
                                  "--force-color-profile=srgb",
                                  "--force-device-scale-factor=1",
                                  "--password-store=basic",
                                  "--user-data-dir=" + (scratch.path() / "profile").string(),
                                  "--window-position=80,60",
                                  "--window-size=900,800",
                                  "file://" + (scratch.path() / "page.html").string()};
    if (geteuid() == 0) args.insert(args.begin(), "--no-sandbox");
    platform::linux_desktop::SpawnedHelper browser("/usr/bin/chromium", args);
    ASSERT_TRUE(browser.start().ok());
    platform::x11::X11WindowLookup windows;
    const auto window = window_of_child_named(windows, "chromium");
    ASSERT_TRUE(window.has_value()) << "no browser window";
    platform::x11::X11Screen screen;
    std::optional<platform::ScreenRect> rect;
    // Shown once the page's first line and its scroll bar are drawn.
    Frame at_start;
    ASSERT_TRUE(poll_until(
        [&] {
            rect = windows.client_rect(*window);
            if (!rect) return false;
            at_start = take_at_rest(screen, *rect);
            const auto runs = colour_runs(at_start, 20, 2);
            return std::any_of(runs.begin(), runs.end(),
                               [](const ColourRun& run) { return swatch_number(run) == 1u; }) &&
                   indicator_marks(at_start, 16) == 1;
        },
        60s))
        << "the browser did not show the page with its scroll bar";

    scrolling::testing::FakeScrollLog log;
    Capture capture = capture_window(*window, windows, log);
    ASSERT_TRUE(capture.payload && capture.payload->ok())
        << (capture.payload ? capture.payload->error() : "no window") << all_lines(log);
    EXPECT_EQ((**capture.payload).stop, scrolling::ScrollStop::reached_end) << all_lines(log);
    EXPECT_EQ(swatch_mismatch(capture.picture, 20, kLines), "") << all_lines(log);
    EXPECT_LE(indicator_marks(capture.picture, 16), 1u) << all_lines(log);
}

// The lines of text in the picture's columns [first, end): runs of rows in which some pixel
// differs from the row's first, as the picture of each run, with where it starts.
struct TextLine {
    uint32_t top = 0;
    std::vector<uint8_t> pixels;
};

std::vector<TextLine> text_lines(const Frame& picture, uint32_t first, uint32_t end) {
    const auto row_at = [&](uint32_t y) {
        return &picture.rgba[(size_t{y} * picture.width + first) * 4];
    };
    std::vector<TextLine> lines;
    std::optional<TextLine> open;
    uint32_t last_ink = 0;
    for (uint32_t y = 0; y < picture.height; ++y) {
        const uint8_t* row = row_at(y);
        // A text caret, one column wide, is no text.
        uint32_t ink = 0;
        for (uint32_t x = 1; x < end - first && ink < 2; ++x) {
            ink += std::equal(row, row + 3, row + x * 4) ? 0 : 1;
        }
        if (ink < 2) continue;
        // A dot above a letter, a stroke below: rows of one line apart by a blank row or two.
        if (open && y - last_ink > 3) {
            lines.push_back(std::move(*open));
            open.reset();
        }
        if (!open) open = TextLine{y, {}};
        for (uint32_t r = open->pixels.empty() ? y : last_ink + 1; r <= y; ++r) {
            open->pixels.insert(open->pixels.end(), row_at(r), row_at(r) + (end - first) * 4);
        }
        last_ink = y;
    }
    if (open) lines.push_back(std::move(*open));
    return lines;
}

// The number as the user's messages write it: 15,619.
std::string with_thousands(uint32_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// What a capture that a limit ended says of its picture: "" when its message tells how many
// rows it holds, else the message.
std::string stop_message_mismatch(const scrolling::ScrollingCapturePayload& payload,
                                  uint32_t height) {
    const auto json = scrolling::scrolling_capture_json(payload);
    const std::string message = json.value("stopMessage", std::string());
    if (message.find("holds the first " + with_thousands(height) + " rows") != std::string::npos)
        return "";
    return json.dump();
}

// The first of the lines that follow each other a row height apart (five lines, four equal gaps),
// past the program's own text above them.
std::optional<size_t> first_evenly_spaced(const std::vector<TextLine>& lines) {
    const auto gap = [&](size_t i) { return lines[i + 1].top - lines[i].top; };
    for (size_t i = 0; i + 5 < lines.size(); ++i) {
        if (gap(i) == gap(i + 1) && gap(i) == gap(i + 2) && gap(i) == gap(i + 3)) return i;
    }
    return std::nullopt;
}

// Lines of text that follow each other a row height apart, the program's own text above them
// (a dialog's words, a column header) aside: how many there are, each once, up to the first
// break in the spacing, which may come only from what stands below them (buttons, a status bar)
// in the picture's last 120 rows. `mismatch` says where they are not.
uint32_t evenly_spaced_lines(const Frame& picture, uint32_t first, uint32_t end,
                             std::string& mismatch) {
    const std::vector<TextLine> lines = text_lines(picture, first, end);
    const auto start = first_evenly_spaced(lines);
    if (!start) {
        mismatch = "no evenly spaced lines";
        return 0;
    }
    const size_t first_line = *start;
    const uint32_t row_height = lines[first_line + 1].top - lines[first_line].top;
    std::map<std::vector<uint8_t>, uint32_t> seen;
    uint32_t count = 0;
    for (size_t i = first_line; i < lines.size(); ++i) {
        if (i > first_line && lines[i].top - lines[i - 1].top != row_height) {
            if (lines[i].top + 120 <= picture.height) {
                mismatch = "a gap of " + std::to_string(lines[i].top - lines[i - 1].top) +
                           " rows above row " + std::to_string(lines[i].top);
            }
            break;
        }
        const auto [at, fresh] = seen.emplace(lines[i].pixels, lines[i].top);
        if (!fresh) {
            mismatch = "the line at row " + std::to_string(lines[i].top) + " stands at row " +
                       std::to_string(at->second) + " too";
            break;
        }
        ++count;
    }
    return count;
}

// The ink of a line of text: how far each pixel's grey stands from the line's background (its
// commonest colour), the strongest as 1, so that a selected line, light on a highlight, reads as
// a plain one does.
struct Ink {
    uint32_t width = 0, height = 0;
    std::vector<float> values;
    float at(uint32_t x, uint32_t y) const {
        return x < width ? values[size_t{y} * width + x] : 0.0f;
    }
};

Ink ink_of(const TextLine& line, uint32_t width) {
    const size_t pixels = line.pixels.size() / 4;
    std::map<std::array<uint8_t, 3>, size_t> colours;
    for (size_t i = 0; i < pixels; ++i) {
        ++colours[{line.pixels[i * 4], line.pixels[i * 4 + 1], line.pixels[i * 4 + 2]}];
    }
    const auto background = std::max_element(colours.begin(), colours.end(), [](auto& a, auto& b) {
                                return a.second < b.second;
                            })->first;
    const auto grey = [](int r, int g, int b) { return (r + g + b) / 3.0f; };
    const float behind = grey(background[0], background[1], background[2]);
    Ink ink{width, static_cast<uint32_t>(pixels / width), std::vector<float>(pixels)};
    float strongest = 0;
    for (size_t i = 0; i < pixels; ++i) {
        const auto* p = &line.pixels[i * 4];
        ink.values[i] = std::abs(grey(p[0], p[1], p[2]) - behind);
        strongest = std::max(strongest, ink.values[i]);
    }
    if (strongest > 0) {
        for (float& v : ink.values) v /= strongest;
    }
    return ink;
}

// How far the ink of `a` from column `a_x` on is from that of `b` from `b_x` on, over `columns`.
float ink_distance(const Ink& a, uint32_t a_x, const Ink& b, uint32_t b_x, uint32_t columns) {
    float sum = 0;
    for (uint32_t y = 0; y < std::min(a.height, b.height); ++y) {
        for (uint32_t x = 0; x < columns; ++x) {
            const float d = a.at(a_x + x, y) - b.at(b_x + x, y);
            sum += d * d;
        }
    }
    return sum;
}

// Reads the number that ends a numbered line ("line number 12", "Item_number_12"): digits of one
// advance after words that every line shares, each read as the digit whose ink it is nearest,
// learnt from the program's own drawing of lines 1, 2, 3 ...
class LineNumberReader {
  public:
    // `known`: lines 1 .. 11 at least, in order. Nothing, with `why`, when they cannot be learnt
    // from or read back.
    static std::optional<LineNumberReader> learn(const std::vector<Ink>& known, std::string& why) {
        if (known.size() < 11) {
            why = "only " + std::to_string(known.size()) + " lines to learn the digits from";
            return std::nullopt;
        }
        LineNumberReader reader;
        reader.height_ = known[0].height;
        // The digits start where lines 1 .. 9 first differ.
        const Ink& one = known[0];
        uint32_t digits = one.width;
        for (size_t d = 1; d < 9; ++d) {
            for (uint32_t x = 0; x < std::min(digits, known[d].width); ++x) {
                bool differs = false;
                for (uint32_t y = 0; y < std::min(one.height, known[d].height) && !differs; ++y) {
                    differs = std::abs(one.at(x, y) - known[d].at(x, y)) > 0.02f;
                }
                if (differs) {
                    digits = x;
                    break;
                }
            }
        }
        reader.digits_x_ = digits;
        // The advance: how far right line 11 draws its second "1".
        float best = -1;
        for (uint32_t advance = 3; advance <= 30; ++advance) {
            const float d = ink_distance(known[10], digits + advance, one, digits, 60);
            if (best < 0 || d < best) {
                best = d;
                reader.advance_ = advance;
            }
        }
        reader.cells_.assign(11, Ink{});
        for (uint32_t d = 1; d <= 9; ++d) reader.cells_[d] = cell(known[d - 1], digits, reader);
        reader.cells_[0] = cell(known[9], digits + reader.advance_, reader);
        reader.cells_[10] = Ink{reader.advance_, reader.height_,
                                std::vector<float>(size_t{reader.advance_} * reader.height_)};
        for (uint32_t n = 1; n <= known.size(); ++n) {
            if (reader.read(known[n - 1]) != n) {
                why = "the digits learnt do not read line " + std::to_string(n) + " back";
                return std::nullopt;
            }
        }
        return reader;
    }

    std::optional<uint32_t> read(const Ink& line) const {
        if (line.height != height_) return std::nullopt;
        uint32_t number = 0;
        for (uint32_t k = 0; k < 6; ++k) {
            const uint32_t x = digits_x_ + k * advance_;
            size_t nearest = 0;
            float least = -1;
            for (size_t c = 0; c < cells_.size(); ++c) {
                const float d = ink_distance(line, x, cells_[c], 0, advance_);
                if (least < 0 || d < least) {
                    least = d;
                    nearest = c;
                }
            }
            if (nearest == 10) return k == 0 ? std::nullopt : std::optional(number);
            number = number * 10 + static_cast<uint32_t>(nearest);
        }
        return std::nullopt;
    }

  private:
    static Ink cell(const Ink& line, uint32_t x, const LineNumberReader& reader) {
        Ink c{reader.advance_, reader.height_,
              std::vector<float>(size_t{reader.advance_} * reader.height_)};
        for (uint32_t y = 0; y < reader.height_; ++y) {
            for (uint32_t i = 0; i < reader.advance_; ++i) {
                c.values[size_t{y} * reader.advance_ + i] = line.at(x + i, y);
            }
        }
        return c;
    }

    uint32_t digits_x_ = 0, advance_ = 0, height_ = 0;
    // The digits 0 .. 9, then a blank.
    std::vector<Ink> cells_;
};

// Says where the numbered lines of the picture (in its columns [first, end)), read one by one,
// are not 1, 2, 3 ... in order, up to the first break in their spacing, which may come only in
// the picture's last 120 rows; `count`: how many were read. The digits are learnt from `at_start`,
// the program's own drawing of its first lines before the capture.
std::string numbered_lines_mismatch(const Frame& picture, const Frame& at_start, uint32_t first,
                                    uint32_t end, uint32_t& count) {
    count = 0;
    const auto lines_of = [&](const Frame& frame) {
        std::vector<TextLine> lines = text_lines(frame, first, end);
        std::vector<TextLine> list;
        auto start = first_evenly_spaced(lines);
        if (!start) return list;
        const uint32_t row_height = lines[*start + 1].top - lines[*start].top;
        // A column header a row height above the first line is no line: it is another height.
        const auto height = [&](size_t i) { return lines[i].pixels.size() / (end - first) / 4; };
        if (height(*start) != height(*start + 1)) ++*start;
        for (size_t i = *start; i < lines.size(); ++i) {
            if (i > *start && lines[i].top - lines[i - 1].top != row_height) break;
            list.push_back(std::move(lines[i]));
        }
        return list;
    };
    std::vector<Ink> known;
    for (const TextLine& line : lines_of(at_start)) {
        known.push_back(ink_of(line, end - first));
        if (known.back().height != known.front().height) {
            known.pop_back();
            break;
        }
    }
    std::string why;
    const auto reader = LineNumberReader::learn(known, why);
    if (!reader) return "the first screen: " + why;
    const std::vector<TextLine> lines = lines_of(picture);
    for (const TextLine& line : lines) {
        const auto n = reader->read(ink_of(line, end - first));
        if (n != count + 1) {
            // The last line, cut short by the picture's bottom.
            if (!n && &line == &lines.back() && line.top + 120 > picture.height) break;
            return "the line at row " + std::to_string(line.top) + " reads " +
                   (n ? std::to_string(*n) : std::string("as no number")) + " where line " +
                   std::to_string(count + 1) + " should stand";
        }
        ++count;
    }
    return {};
}

// A GTK list of numbered items, clicked on an item, whose overlay indicator shows only while it
// scrolls; the capture's click selects an item, and its Down Arrow moves the selection.
TEST(ScrollingRealClients, AGtkListDialogComesOutItemByItemWithoutItsIndicator) {
    ScratchFolder scratch;
    constexpr uint32_t kItems = 2000;
    std::vector<std::string> args{"--list", "--title=numbered", "--column=Item", "--width=500",
                                  "--height=600"};
    for (uint32_t n = 1; n <= kItems; ++n) args.push_back("Item_number_" + std::to_string(n));
    platform::linux_desktop::SpawnedHelper dialog("/usr/bin/zenity", args);
    ASSERT_TRUE(dialog.start().ok());
    platform::x11::X11WindowLookup windows;
    const auto window = window_of_child_named(windows, "zenity");
    ASSERT_TRUE(window.has_value()) << "no list window";
    platform::x11::X11Screen screen;
    const auto rect = windows.client_rect(*window);
    ASSERT_TRUE(rect.has_value());
    const Frame at_start = take_at_rest(screen, *rect);

    scrolling::testing::FakeScrollLog log;
    Capture capture = capture_window(*window, windows, log);
    ASSERT_TRUE(capture.payload && capture.payload->ok())
        << (capture.payload ? capture.payload->error() : "no window") << all_lines(log);
    const auto& payload = **capture.payload;
    const Frame& picture = capture.picture;
    EXPECT_EQ(payload.stop, scrolling::ScrollStop::frame_limit) << all_lines(log);
    EXPECT_EQ(stop_message_mismatch(payload, picture.height), "");

    // The items' text, left of the indicator: each once, a row height apart, and read back as
    // items 1, 2, 3 ... in order.
    std::string mismatch;
    const uint32_t spaced = evenly_spaced_lines(picture, 15, 300, mismatch);
    EXPECT_GT(spaced, 400u) << mismatch << all_lines(log);
    EXPECT_EQ(mismatch, "") << all_lines(log);
    uint32_t read = 0;
    EXPECT_EQ(numbered_lines_mismatch(picture, at_start, 15, 300, read), "") << all_lines(log);
    EXPECT_GT(read, 400u) << all_lines(log);
    // Nothing of the indicator beside them.
    EXPECT_LE(indicator_marks(picture, 24), 0u) << all_lines(log);
}

// A GTK text editor on a numbered file, its text view showing an overlay indicator while it
// scrolls.
TEST(ScrollingRealClients, AGtkTextEditorComesOutLineByLineWithoutItsIndicator) {
    ScratchFolder scratch;
    constexpr uint32_t kLines = 3000;
    write_numbered_log(scratch.path() / "numbered.txt", kLines);
    setenv("XDG_CONFIG_HOME", (scratch.path() / "config").c_str(), 1);
    platform::linux_desktop::SpawnedHelper editor(
        "/usr/bin/mousepad", {"--disable-server", (scratch.path() / "numbered.txt").string()});
    ASSERT_TRUE(editor.start().ok());
    unsetenv("XDG_CONFIG_HOME");
    platform::x11::X11WindowLookup windows;
    const auto window = window_of_child_named(windows, "mousepad");
    ASSERT_TRUE(window.has_value()) << "no editor window";
    platform::x11::X11Screen screen;
    const auto rect = windows.client_rect(*window);
    ASSERT_TRUE(rect.has_value());
    const Frame at_start = take_at_rest(screen, *rect);

    scrolling::testing::FakeScrollLog log;
    Capture capture = capture_window(*window, windows, log);
    ASSERT_TRUE(capture.payload && capture.payload->ok())
        << (capture.payload ? capture.payload->error() : "no window") << all_lines(log);
    const auto& payload = **capture.payload;
    const Frame& picture = capture.picture;
    EXPECT_TRUE(payload.stop == scrolling::ScrollStop::frame_limit ||
                payload.stop == scrolling::ScrollStop::height_limit)
        << all_lines(log);
    EXPECT_EQ(stop_message_mismatch(payload, picture.height), "");
    const uint32_t end = std::min(picture.width, 300u);
    std::string mismatch;
    const uint32_t spaced = evenly_spaced_lines(picture, 4, end, mismatch);
    EXPECT_GT(spaced, 400u) << mismatch << all_lines(log);
    EXPECT_EQ(mismatch, "") << all_lines(log);
    uint32_t read = 0;
    EXPECT_EQ(numbered_lines_mismatch(picture, at_start, 4, end, read), "") << all_lines(log);
    EXPECT_GT(read, 400u) << all_lines(log);
    EXPECT_LE(indicator_marks(picture, 24), 0u) << all_lines(log);
}

// --- A document viewer ---------------------------------------------------------------------

// The lines of a PDF, each with a swatch whose colour says its number: the colours of six levels
// a channel (0, 51, ... 255) that are not grey, in order.
std::vector<std::array<uint8_t, 3>> document_swatches() {
    std::vector<std::array<uint8_t, 3>> colours;
    for (uint32_t r = 0; r < 6; ++r) {
        for (uint32_t g = 0; g < 6; ++g) {
            for (uint32_t b = 0; b < 6; ++b) {
                if (r == g && g == b) continue;
                colours.push_back({static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51),
                                   static_cast<uint8_t>(b * 51)});
            }
        }
    }
    return colours;
}

// A PDF of `lines` numbered lines, 16 a page.
void write_numbered_pdf(const std::filesystem::path& path, uint32_t lines) {
    const auto colours = document_swatches();
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 400, 500);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 14);
    for (uint32_t n = 1; n <= lines; ++n) {
        const uint32_t at = (n - 1) % 16;
        const auto& c = colours[n - 1];
        cairo_set_source_rgb(cr, c[0] / 255.0, c[1] / 255.0, c[2] / 255.0);
        cairo_rectangle(cr, 40, 40 + at * 27, 60, 18);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, 110, 54 + at * 27);
        cairo_show_text(cr, numbered_line(n).c_str());
        if (at == 15 || n == lines) cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

// The numbers of the swatches down column `x` of the picture, with their heights.
std::vector<std::pair<uint32_t, uint32_t>> document_swatches_at(const Frame& picture, uint32_t x) {
    const auto colours = document_swatches();
    std::vector<std::pair<uint32_t, uint32_t>> found;
    for (const ColourRun& run : colour_runs(picture, x, 3)) {
        const auto it =
            std::find(colours.begin(), colours.end(), std::array<uint8_t, 3>{run.r, run.g, run.b});
        if (it != colours.end()) {
            found.emplace_back(static_cast<uint32_t>(it - colours.begin()) + 1, run.rows);
        }
    }
    return found;
}

TEST(ScrollingRealClients, APdfInADocumentViewerComesOutLineByLineWithoutItsIndicator) {
    ScratchFolder scratch;
    constexpr uint32_t kLines = 200;
    write_numbered_pdf(scratch.path() / "numbered.pdf", kLines);
    setenv("XDG_CONFIG_HOME", (scratch.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch.path() / "data").c_str(), 1);
    platform::linux_desktop::SpawnedHelper viewer("/usr/bin/evince",
                                                  {(scratch.path() / "numbered.pdf").string()});
    ASSERT_TRUE(viewer.start().ok());
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    platform::x11::X11WindowLookup windows;
    const auto window = window_of_child_named(windows, "evince");
    ASSERT_TRUE(window.has_value()) << "no viewer window";
    platform::x11::X11Screen screen;
    std::optional<platform::ScreenRect> rect;
    // Shown once the first page's first line is drawn; its swatches then say which column to
    // read.
    std::optional<uint32_t> column;
    ASSERT_TRUE(poll_until(
        [&] {
            rect = windows.client_rect(*window);
            if (!rect) return false;
            const Frame shown = take_at_rest(screen, *rect);
            for (uint32_t x = 0; x < shown.width; x += 2) {
                const auto found = document_swatches_at(shown, x);
                if (found.size() >= 3 && found.front().first == 1) {
                    column = x + 6;
                    return true;
                }
            }
            return false;
        },
        60s))
        << "the viewer did not show the document";

    scrolling::testing::FakeScrollLog log;
    Capture capture = capture_window(*window, windows, log);
    ASSERT_TRUE(capture.payload && capture.payload->ok())
        << (capture.payload ? capture.payload->error() : "no window") << all_lines(log);
    const auto& payload = **capture.payload;
    const Frame& picture = capture.picture;
    const auto found = document_swatches_at(picture, *column);
    ASSERT_FALSE(found.empty()) << all_lines(log);
    uint32_t least = found.front().second;
    for (const auto& [n, rows] : found) least = std::min(least, rows);
    for (size_t i = 0; i < found.size(); ++i) {
        ASSERT_EQ(found[i].first, i + 1)
            << "line " << found[i].first << " where line " << i + 1 << " should stand\n"
            << all_lines(log);
        // Scaled, a swatch may take a row more or less; a seam in the wrong place takes more.
        EXPECT_LE(found[i].second, least + 1) << "line " << i + 1 << "\n" << all_lines(log);
    }
    if (payload.stop == scrolling::ScrollStop::reached_end) {
        EXPECT_EQ(found.size(), kLines) << all_lines(log);
    } else {
        EXPECT_EQ(payload.stop, scrolling::ScrollStop::frame_limit) << all_lines(log);
        EXPECT_EQ(stop_message_mismatch(payload, picture.height), "");
        EXPECT_GT(found.size(), 60u) << all_lines(log);
    }
    EXPECT_EQ(indicator_marks(picture, 24), 0u) << all_lines(log);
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
    EXPECT_EQ(indicator_marks(picture, kIndicatorColumns + 8), 0u)
        << "no copy of the scrolling indicator\n"
        << all_lines(log);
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
