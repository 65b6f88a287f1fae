#pragma once

#include <string>
#include <vector>

#include "platform/screen.h"

namespace tarn::platform::x11 {

// The X11 desktop: the root window of the default screen spans every monitor. Each call opens a
// connection of its own, so one instance serves any thread.
class X11Screen final : public Screen {
  public:
    // An empty name means $DISPLAY.
    explicit X11Screen(std::string display_name = {});

    // Shared memory first, the core image request when that fails. The rectangle must lie
    // inside the root window.
    Result<RgbaImage> copy_rect(const ScreenRect& rect) override;
    Result<std::vector<Monitor>> monitors() override;
    Result<ScreenPoint> cursor_position() override;

  private:
    std::string display_name_;
};

}  // namespace tarn::platform::x11
