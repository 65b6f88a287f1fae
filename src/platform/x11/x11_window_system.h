#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen_windows.h"

namespace tarn::platform::x11 {

struct WindowListOptions {
    // Our own windows (the main window, the overlays) are never something to capture; tests
    // that make windows of their own list them too.
    bool include_own_process = false;
};

// Windows through the window manager's EWMH lists; monitors copied from the root window. Each
// call opens a connection of its own, so one instance serves any thread.
class X11WindowSystem final : public WindowSystem {
  public:
    explicit X11WindowSystem(std::string display_name = {}, WindowListOptions options = {});

    Result<std::vector<TopLevelWindow>> windows() override;
    // The window's own pixels, frame included, whatever covers it: through the Composite
    // extension where the server has it, else with the window raised above every other until
    // it has repainted. Fails for a window that is minimized or not mapped.
    Result<RgbaImage> capture_window(uint32_t id) override;
    // The monitor's rectangle of the root window, cut to the screen.
    Result<RgbaImage> capture_monitor(const Monitor& monitor) override;

  private:
    std::string display_name_;
    WindowListOptions options_;
};

}  // namespace tarn::platform::x11
