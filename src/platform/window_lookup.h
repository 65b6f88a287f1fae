#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/screen.h"

namespace tarn::platform {

// What one window says about itself; the rectangle includes the window manager's frame.
struct WindowFacts {
    uint32_t id = 0;
    std::string title;
    std::string class_name;
    ScreenRect rect;
    // 0 when the window names no process.
    uint32_t process_id = 0;
    // Mapped and not minimized.
    bool visible = false;
    // The desktop, a panel or a dock: the shell, never a capture target.
    bool shell = false;
};

// The window manager's view of which window lies where.
class WindowLookup {
  public:
    virtual ~WindowLookup() = default;

    // The application window the display shows at the point (the hit test), if any.
    virtual Result<std::optional<uint32_t>> window_at(int32_t x, int32_t y) = 0;
    // The window's top-level application window, or nothing when it has none of its own.
    virtual std::optional<uint32_t> root_of(uint32_t window) = 0;
    // Nothing when the window is gone or its geometry cannot be read.
    virtual std::optional<WindowFacts> facts(uint32_t window) = 0;
    // Every application window, topmost first.
    virtual Result<std::vector<uint32_t>> stacking_top_down() = 0;
    // The window's own area, without the window manager's frame; nothing when it is gone.
    virtual std::optional<ScreenRect> client_rect(uint32_t window) = 0;
    // The application window that has the keyboard focus, if any.
    virtual Result<std::optional<uint32_t>> focused_window() = 0;
};

}  // namespace tarn::platform
