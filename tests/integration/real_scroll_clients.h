#pragma once

// Real clients for the scrolling capture's tests and benchmark: a terminal (xterm) with a
// bitmap font and otherwise its default settings and a GTK list of its own, each started as a child
// process.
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

#include "base/rgba_image.h"
#include "platform/linux/spawned_helper.h"
#include "platform/screen.h"
#include "platform/x11/x11_window_lookup.h"

namespace tarn::testing {

using namespace std::chrono_literals;

// The terminal's layout: 6 x 13 cells after an inner border of 2, 80 columns by 40 rows.
constexpr uint32_t kCellWidth = 6, kCellRows = 13, kBorder = 2, kColumns = 80, kRows = 40;

inline bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The managed window of the given process, once it is shown.
inline std::optional<uint32_t> window_of_process(platform::x11::X11WindowLookup& windows,
                                                 pid_t pid) {
    std::optional<uint32_t> found;
    poll_until([&] {
        auto stacking = windows.stacking_top_down();
        if (!stacking) return false;
        for (uint32_t window : *stacking) {
            auto facts = windows.facts(window);
            if (facts && facts->process_id == static_cast<uint32_t>(pid) && facts->visible) {
                found = window;
                return true;
            }
        }
        return false;
    });
    return found;
}

inline std::string numbered_line(uint32_t n) {
    return "line number " + std::to_string(n);
}

inline void write_numbered_log(const std::filesystem::path& path, uint32_t lines) {
    std::ofstream file(path);
    for (uint32_t n = 1; n <= lines; ++n) file << numbered_line(n) << "\n";
}

// The child process id of ours with this name, the newest, read from /proc.
inline std::optional<pid_t> child_named(const std::string& name) {
    std::optional<pid_t> newest;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid_text = entry.path().filename();
        if (pid_text.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string pid, command, state;
        pid_t parent = 0;
        if (!(stat >> pid >> command >> state >> parent)) continue;
        if (parent == getpid() && command == "(" + name + ")") {
            const pid_t child = std::stoi(pid);
            if (!newest || child > *newest) newest = child;
        }
    }
    return newest;
}

// The window of our child process of this name, once the process and its window have come.
inline std::optional<uint32_t> window_of_child_named(platform::x11::X11WindowLookup& windows,
                                                      const std::string& name) {
    std::optional<pid_t> pid;
    if (!poll_until([&] { return (pid = child_named(name)).has_value(); })) return std::nullopt;
    return window_of_process(windows, *pid);
}

struct Terminal {
    // `place`: where the window goes, as X geometry ("+120+80").
    explicit Terminal(std::vector<std::string> args, const std::string& place = "+120+80")
        : process("/usr/bin/xterm", [&] {
              std::vector<std::string> all{
                  "-fn",       "6x13",          "-b", std::to_string(kBorder),
                  "-geometry", "80x40" + place, "+sb"};
              all.insert(all.end(), args.begin(), args.end());
              return all;
          }()) {}

    // Its window, once shown; nothing when it did not start.
    std::optional<uint32_t> start(platform::x11::X11WindowLookup& windows) {
        if (!process.start().ok()) return std::nullopt;
        // Named so once the child has become the terminal.
        std::optional<pid_t> pid;
        if (!poll_until([&] { return (pid = child_named("xterm")).has_value(); }, 30s)) {
            return std::nullopt;
        }
        return window_of_process(windows, *pid);
    }

    platform::linux_desktop::SpawnedHelper process;
};

#ifdef TARN_LIST_FIXTURE_PATH
// The GTK list, with commands over its standard input.
struct List {
    explicit List(uint32_t rows, uint32_t height)
        : process(TARN_LIST_FIXTURE_PATH,
                  {"--rows", std::to_string(rows), "--x", "100", "--y", "60", "--width", "420",
                   "--height", std::to_string(height)}) {}

    bool start() {
        if (!process.start().ok()) return false;
        auto line = process.read_line(std::chrono::steady_clock::now() + 30s);
        if (!line.ok() || !line->has_value() || (*line)->rfind("ready ", 0) != 0) return false;
        unsigned long id = 0;
        unsigned height = 0;
        if (std::sscanf((*line)->c_str(), "ready %lu %u", &id, &height) != 2) return false;
        window = static_cast<uint32_t>(id);
        row_height = height;
        return true;
    }

    // Scrolls the list so that `row` stands at the top, and waits until it is drawn.
    bool show_row_at_top(uint32_t row) {
        if (!process.write_line("top " + std::to_string(row)).ok()) return false;
        const std::string answer = "top " + std::to_string(row);
        for (;;) {
            auto line = process.read_line(std::chrono::steady_clock::now() + 30s);
            if (!line.ok() || !line->has_value()) return false;
            if (**line == answer) return true;
        }
    }

    platform::linux_desktop::SpawnedHelper process;
    uint32_t window = 0;
    uint32_t row_height = 0;
};
#endif

// A picture of a client's window, or of part of it.
using ClientPicture = base::RgbaImage;

inline ClientPicture take(platform::Screen& screen, const platform::ScreenRect& rect) {
    auto picture = screen.copy_rect(rect);
    return picture ? ClientPicture{picture->width, picture->height, std::move(picture->rgba)}
                   : ClientPicture{};
}

// Waits until two takes of the rectangle agree: the client has drawn.
inline ClientPicture take_at_rest(platform::Screen& screen, const platform::ScreenRect& rect) {
    ClientPicture last = take(screen, rect);
    poll_until([&] {
        std::this_thread::sleep_for(100ms);
        ClientPicture next = take(screen, rect);
        const bool same = next.rgba == last.rgba;
        last = std::move(next);
        return same;
    });
    return last;
}

inline bool rows_equal(const ClientPicture& a, uint32_t a_row, const ClientPicture& b,
                       uint32_t b_row, uint32_t rows) {
    if (a.width != b.width || a_row + rows > a.height || b_row + rows > b.height) return false;
    const size_t stride = size_t{a.width} * 4;
    return std::equal(a.rgba.begin() + a_row * stride, a.rgba.begin() + (a_row + rows) * stride,
                      b.rgba.begin() + b_row * stride);
}

// What a terminal with a fixed-size bitmap font shows: the text in cells of kCellWidth x
// kCellRows after an inner border. Lines are drawn from the glyphs of a screen whose text is
// known, so a line's picture is exactly what the terminal draws for it.

class TerminalFont {
  public:
    // `screen`: the terminal's own area showing `text`, one line per row from the top.
    TerminalFont(const ClientPicture& screen, const std::vector<std::string>& text)
        : screen_(screen) {
        for (uint32_t row = 0; row < text.size(); ++row) {
            for (uint32_t column = 0; column < kColumns; ++column) {
                const char c = column < text[row].size() ? text[row][column] : ' ';
                glyphs_.try_emplace(c, std::pair{row, column});
            }
        }
    }

    bool knows(const std::string& line) const {
        for (char c : line) {
            if (!glyphs_.contains(c)) return false;
        }
        return glyphs_.contains(' ');
    }

    // The rows of one line of text, as wide as the screen.
    ClientPicture line(const std::string& text) const {
        const uint32_t width = screen_.width;
        ClientPicture picture{width, kCellRows,
                              std::vector<uint8_t>(size_t{width} * kCellRows * 4)};
        for (uint32_t y = 0; y < kCellRows; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                // Outside the cells the border: as it stands beside the first line.
                uint32_t from_x = x, from_y = kBorder + y;
                if (x >= kBorder && x < kBorder + kColumns * kCellWidth) {
                    const uint32_t column = (x - kBorder) / kCellWidth;
                    const char c = column < text.size() ? text[column] : ' ';
                    const auto [row, glyph_column] = glyphs_.at(c);
                    from_x = kBorder + glyph_column * kCellWidth + (x - kBorder) % kCellWidth;
                    from_y = kBorder + row * kCellRows + y;
                }
                std::copy_n(&screen_.rgba[(size_t{from_y} * width + from_x) * 4], 4,
                            &picture.rgba[(size_t{y} * width + x) * 4]);
            }
        }
        return picture;
    }

  private:
    ClientPicture screen_;
    std::map<char, std::pair<uint32_t, uint32_t>> glyphs_;
};

// Whether the terminal's screen shows `text` from its first row down, every row exactly the line
// that the glyphs of these rows make. A screen that shows other lines fails at some row: one
// starting at "line number 2" passes a look at its first row alone, but its ninth row, "line
// number 10", is no "line number 9".
inline bool terminal_shows(const ClientPicture& screen, const std::vector<std::string>& text) {
    const TerminalFont font(screen, text);
    for (uint32_t row = 0; row < text.size(); ++row) {
        if (!rows_equal(font.line(text[row]), 0, screen, kBorder + row * kCellRows, kCellRows)) {
            return false;
        }
    }
    return true;
}

// The picture is the terminal's top border, the numbered lines `first` .. `last` in order, then
// the rows below the last line as the terminal shows them at the end (`at_end`). Says where it
// is not.
inline std::string terminal_picture_mismatch(const ClientPicture& picture,
                                             const ClientPicture& at_start,
                                             const ClientPicture& at_end, const TerminalFont& font,
                                             uint32_t first, uint32_t last) {
    if (picture.width != at_start.width) return "the picture is another width";
    if (!rows_equal(picture, 0, at_start, 0, kBorder)) return "the top border differs";
    uint32_t y = kBorder;
    for (uint32_t n = first; n <= last; ++n, y += kCellRows) {
        if (!rows_equal(picture, y, font.line(numbered_line(n)), 0, kCellRows)) {
            return "the picture's line " + std::to_string((y - kBorder) / kCellRows + 1) +
                   " is not \"" + numbered_line(n) + "\"";
        }
    }
    const uint32_t tail = at_end.height - (kBorder + (kRows - 1) * kCellRows);
    if (picture.height != y + tail) {
        return "the picture is " + std::to_string(picture.height) + " rows, not " +
               std::to_string(y + tail);
    }
    if (!rows_equal(picture, y, at_end, at_end.height - tail, tail)) {
        return "the rows below the last line differ";
    }
    return {};
}

}  // namespace tarn::testing
