#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "platform/screen.h"
#include "platform/screen_image.h"

namespace tarn::platform {

// A rectangle in the selector window's own pixels. 64-bit, so that no desktop size or origin
// wraps on the way between screen and window pixels.
struct SelectorRect {
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;

    friend bool operator==(const SelectorRect&, const SelectorRect&) = default;
};

// What the selector shows over its dimmed picture: at most one outline, and one line of white
// text whose top-left corner is at (text_x, text_y).
struct SelectorDrawing {
    std::optional<SelectorRect> outline;
    std::string text;
    int64_t text_x = 0;
    int64_t text_y = 0;

    friend bool operator==(const SelectorDrawing&, const SelectorDrawing&) = default;
};

// One thing the user did to the selector, positions in window pixels.
struct SelectorInput {
    enum class Kind {
        pointer_moved,
        left_pressed,
        left_released,
        escape,
        // The window went away by other means than the user's choice: closed from outside, a
        // grab taken away, the program ending. Nothing follows it.
        closed,
    };
    Kind kind = Kind::closed;
    int64_t x = 0;
    int64_t y = 0;
};

// The selector's own window over the whole virtual screen, above everything, holding the
// keyboard and the pointer while it lives. Dropping it takes it off the screen and lets go of
// both.
class SelectorWindow {
  public:
    virtual ~SelectorWindow() = default;
    // Blocks until the next input.
    virtual SelectorInput next_input() = 0;
    virtual void draw(const SelectorDrawing& drawing) = 0;
    // Where the pointer is, in window pixels; nothing when that cannot be read.
    virtual std::optional<SelectorInput> pointer() = 0;
};

struct SelectorWindowSpec {
    // The virtual screen, which the window covers exactly.
    ScreenRect area;
    // Exactly the area's size; shown as it is.
    const RgbaImage& picture;
    SelectorDrawing first;
    // Once set, the window reports `closed`.
    const std::atomic<bool>& stop;
};

// Shows the window with its first drawing and takes the grabs. Fails, leaving nothing on
// screen, when the window cannot be made or another program holds the keyboard or the pointer.
using SelectorWindowFactory =
    std::function<Result<std::unique_ptr<SelectorWindow>>(const SelectorWindowSpec& spec)>;

}  // namespace tarn::platform
