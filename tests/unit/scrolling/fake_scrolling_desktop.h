#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/format.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/window_lookup.h"
#include "scrolling/scroll_config.h"

namespace tarn::scrolling::testing {

// A tall page of text-like lines of uneven height on a flat background: every inked row differs
// from its neighbours and the gaps carry no texture, so an overlap can only be found where it
// really is.
inline Frame document_picture(uint32_t width, uint32_t height, uint32_t seed = 7) {
    Frame page{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    uint32_t line = 0, line_top = 0, line_height = 16;
    for (uint32_t y = 0; y < height; ++y) {
        if (y - line_top >= line_height) {
            ++line;
            line_top = y;
            line_height = 13 + (line * 2654435761u ^ seed) % 11;
        }
        const uint32_t in_line = y - line_top;
        const bool ink_row = in_line >= 3 && in_line + 3 < line_height;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t h = (x / 7 + 1) * 2654435761u ^ (line + seed) * 40503u ^ (y * 97u);
            h ^= h >> 13;
            uint8_t* p = &page.rgba[(size_t{y} * width + x) * 4];
            const bool ink = ink_row && (h % 5) != 0 && x % 7 < 6;
            p[0] = ink ? static_cast<uint8_t>(20 + h % 60) : 250;
            p[1] = ink ? static_cast<uint8_t>(20 + (h >> 8) % 60) : 250;
            p[2] = ink ? static_cast<uint8_t>(90 + h % 100) : 245;
            p[3] = 255;
        }
    }
    return page;
}

// A desktop with one window (id 1) that shows part of a tall page and scrolls it when the Down
// Arrow is released (or the wheel turned). It is the screen, the input and the window lookup of
// a capture.
class FakeScrollingDesktop final : public platform::Screen, public platform::WindowLookup {
  public:
    static constexpr uint32_t kWindowId = 1;

    FakeScrollingDesktop(Frame page, platform::ScreenRect window)
        : page_(std::move(page)), window_(window) {
        monitors_list.push_back({"fake", 0, 0, 1920, 1080, true});
    }

    // Content scrolled per Down Arrow or wheel notch, and a fraction of a row more: the window
    // keeps its position in fractions and shows the whole rows of it.
    uint32_t pixels_per_step = 40;
    double step_fraction = 0.0;
    // The window drops this many of the next scroll inputs (busy, it merged them).
    uint32_t inputs_lost = 0;
    // The window shows its content this many rows above where it stands (busy, it has not drawn
    // its last scroll yet).
    uint32_t drawn_behind = 0;
    bool keys_scroll = true;
    // A Down Arrow is typed into the window, which jumps to its content's end (a terminal).
    bool keys_jump_to_end = false;
    bool wheel_scrolls = true;
    // The content stops moving here, before the page's end (a viewer that hangs).
    std::optional<uint32_t> stuck_at;
    // The window's rightmost columns drawn as a light, flat scroll bar.
    uint32_t scroll_bar_width = 0;
    // Rows at the top and bottom of the window that never scroll: a header bar and a status bar
    // with the frame's border, each a picture of its own.
    Frame header;
    Frame footer;
    // Page pixels that change at every capture (an animation), [x0, x1) x [y0, y1) of the page.
    std::optional<platform::ScreenRect> animated;
    // Header pixels that change at every capture (a clock in the bar), in the header's own
    // coordinates.
    std::optional<platform::ScreenRect> animated_header;
    // The focus and the pointer leave the window at this capture (1 = the first).
    std::optional<int> focus_lost_at_capture;
    std::optional<int> pointer_away_at_capture;
    // Monitor pictures come out this wide, whatever the monitor's listed size.
    std::optional<uint32_t> picture_width;
    std::vector<platform::Monitor> monitors_list;
    std::optional<std::string> monitors_error;
    // Fails the capture with this number (1 = the first) and every later one.
    std::optional<int> fail_capture_from;
    // Fails the first input operation of this name ("move", "press left", "wheel", ...).
    std::optional<std::string> fail_input;
    std::vector<std::string> inputs;
    std::vector<platform::ScreenRect> copied;
    uint32_t scrolled() const { return offset_; }
    // Called at every capture, before the picture is made.
    std::function<void(int capture)> on_capture;

    Result<platform::RgbaImage> copy_rect(const platform::ScreenRect& rect) override {
        copied.push_back(rect);
        const int capture = static_cast<int>(copied.size());
        if (on_capture) on_capture(capture);
        if (fail_capture_from && capture >= *fail_capture_from) {
            return fail("the screen went away");
        }
        if (focus_lost_at_capture && capture >= *focus_lost_at_capture) focused.reset();
        if (pointer_away_at_capture && capture >= *pointer_away_at_capture) {
            pointer = platform::ScreenPoint{window_.x - 50, window_.y};
        }
        platform::RgbaImage image;
        image.width = picture_width.value_or(rect.width);
        image.height = rect.height;
        image.rgba.resize(size_t{image.width} * rect.height * 4);
        const uint32_t page_rows = window_.height - header.height - footer.height;
        for (uint32_t y = 0; y < rect.height; ++y) {
            for (uint32_t x = 0; x < image.width; ++x) {
                const int64_t dx = int64_t{rect.x} + x - window_.x;
                const int64_t dy = int64_t{rect.y} + y - window_.y;
                uint8_t* out = &image.rgba[(size_t{y} * image.width + x) * 4];
                const bool inside = dx >= 0 && dy >= 0 && dx < window_.width && dy < window_.height;
                if (inside && dx >= window_.width - scroll_bar_width) {
                    out[0] = 236, out[1] = 236, out[2] = 236, out[3] = 255;
                } else if (inside && dy < header.height) {
                    const uint8_t* in = &header.rgba[(size_t(dy) * header.width + dx) * 4];
                    std::copy(in, in + 4, out);
                    if (animated_header && dx >= animated_header->x &&
                        dx < animated_header->x + animated_header->width &&
                        dy >= animated_header->y &&
                        dy < animated_header->y + animated_header->height) {
                        out[0] = static_cast<uint8_t>(capture * 37), out[1] = 0;
                        out[2] = static_cast<uint8_t>(255 - capture * 11);
                    }
                } else if (inside && dy >= header.height + page_rows) {
                    const size_t row = dy - header.height - page_rows;
                    const uint8_t* in = &footer.rgba[(row * footer.width + dx) * 4];
                    std::copy(in, in + 4, out);
                } else if (inside) {
                    const size_t row = std::min<size_t>(
                        dy - header.height + offset_ - std::min(offset_, drawn_behind),
                        page_.height - 1);
                    const uint8_t* in =
                        &page_.rgba[(row * page_.width + static_cast<size_t>(dx)) * 4];
                    std::copy(in, in + 4, out);
                    if (animated && dx >= animated->x && dx < animated->x + animated->width &&
                        row >= static_cast<size_t>(animated->y) &&
                        row < animated->y + animated->height) {
                        out[0] = static_cast<uint8_t>(capture * 37), out[1] = 0;
                        out[2] = static_cast<uint8_t>(255 - capture * 11);
                    }
                } else {
                    out[0] = 30, out[1] = 60, out[2] = 90, out[3] = 255;
                }
            }
        }
        return image;
    }

    Result<std::vector<platform::Monitor>> monitors() override {
        if (monitors_error) return fail(*monitors_error);
        return monitors_list;
    }

    Result<platform::ScreenPoint> cursor_position() override { return pointer; }

    Result<std::optional<uint32_t>> window_at(int32_t x, int32_t y) override {
        if (x >= window_.x && y >= window_.y && x < window_.x + int64_t{window_.width} &&
            y < window_.y + int64_t{window_.height}) {
            return std::optional<uint32_t>(kWindowId);
        }
        return std::optional<uint32_t>{};
    }
    std::optional<uint32_t> root_of(uint32_t window) override { return window; }
    std::optional<platform::WindowFacts> facts(uint32_t) override { return std::nullopt; }
    Result<std::vector<uint32_t>> stacking_top_down() override {
        return std::vector<uint32_t>{kWindowId};
    }
    std::optional<platform::ScreenRect> client_rect(uint32_t window) override {
        if (window != kWindowId) return std::nullopt;
        return window_;
    }
    Result<std::optional<uint32_t>> focused_window() override { return focused; }

    std::optional<uint32_t> focused = kWindowId;
    platform::ScreenPoint pointer;

    // Opens an input handle that acts on this desktop.
    platform::InputFactory input_factory() {
        return [this]() -> Result<std::unique_ptr<platform::Input>> {
            if (fail_input && *fail_input == "open") return fail("no input here");
            return std::unique_ptr<platform::Input>(new Hands(*this));
        };
    }

  private:
    class Hands final : public platform::Input {
      public:
        explicit Hands(FakeScrollingDesktop& desktop) : desktop_(desktop) {}
        Status move_pointer(int32_t x, int32_t y) override {
            auto done = act(fmt::format("move {},{}", x, y), "move");
            if (done) desktop_.pointer = {x, y};
            return done;
        }
        Status press_left_button() override { return act("press left", "press left"); }
        Status release_left_button() override { return act("release left", "release left"); }
        Status press_down_arrow() override { return act("press down", "press down"); }
        Status release_down_arrow() override {
            auto done = act("release down", "release down");
            if (done && desktop_.keys_jump_to_end) {
                desktop_.jump_to_end();
            } else if (done && desktop_.keys_scroll) {
                desktop_.scroll();
            }
            return done;
        }
        Status scroll_wheel_down() override {
            auto done = act("wheel", "wheel");
            if (done && desktop_.wheel_scrolls) desktop_.scroll();
            return done;
        }
        Status press_up_arrow() override { return act("press up", "press up"); }
        Status release_up_arrow() override {
            auto done = act("release up", "release up");
            if (done && desktop_.keys_scroll) desktop_.scroll_up();
            return done;
        }
        Status scroll_wheel_up() override {
            auto done = act("wheel up", "wheel up");
            if (done && desktop_.wheel_scrolls) desktop_.scroll_up();
            return done;
        }

      private:
        Status act(const std::string& record, const std::string& name) {
            if (desktop_.fail_input && *desktop_.fail_input == name) {
                desktop_.fail_input.reset();
                return fail("refused by the test");
            }
            desktop_.inputs.push_back(record);
            return {};
        }
        FakeScrollingDesktop& desktop_;
    };

    // A viewer that hangs answers no input at all.
    void scroll_up() {
        if (stuck_at && offset_ >= *stuck_at) return;
        if (step_fraction != 0.0) {
            position_ = std::max(0.0, position_ - pixels_per_step - step_fraction);
            offset_ = static_cast<uint32_t>(position_);
            return;
        }
        offset_ -= std::min(offset_, pixels_per_step);
    }

    void jump_to_end() {
        const uint32_t rows = window_.height - header.height - footer.height;
        offset_ = page_.height > rows ? page_.height - rows : 0;
        position_ = offset_;
    }

    void scroll() {
        if (inputs_lost > 0) {
            --inputs_lost;
            return;
        }
        const uint32_t rows = window_.height - header.height - footer.height;
        uint32_t last = page_.height > rows ? page_.height - rows : 0;
        if (stuck_at) last = std::min(last, *stuck_at);
        if (step_fraction != 0.0) {
            position_ = std::min(position_ + pixels_per_step + step_fraction, double(last));
            offset_ = static_cast<uint32_t>(position_);
            return;
        }
        offset_ = std::min(offset_ + pixels_per_step, last);
    }

    Frame page_;
    platform::ScreenRect window_;
    uint32_t offset_ = 0;
    double position_ = 0.0;
};

}  // namespace tarn::scrolling::testing
