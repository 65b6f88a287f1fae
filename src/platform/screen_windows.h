#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/screen.h"
#include "platform/screen_image.h"

namespace tarn::platform {

// One top-level window; the geometry includes the window manager's frame.
struct TopLevelWindow {
    uint32_t id = 0;
    // Valid UTF-8; empty when the window has none.
    std::string title;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool minimized = false;
};

// Windows and whole monitors, one picture each: what the capture paths fall back to when a
// rectangle copy of the desktop fails, and the only source of single-window pictures.
class WindowSystem {
  public:
    virtual ~WindowSystem() = default;

    // Top-level windows of other processes, topmost first; desktop and dock windows are left out.
    virtual Result<std::vector<TopLevelWindow>> windows() = 0;

    virtual Result<RgbaImage> capture_window(uint32_t id) = 0;

    // A picture of the whole monitor; its size may differ from the monitor's listed size.
    virtual Result<RgbaImage> capture_monitor(const Monitor& monitor) = 0;
};

}  // namespace tarn::platform
