#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace tarn::platform::x11 {

class Connection;
class SharedGrab;

// The X11 desktop: the root window of the default screen spans every monitor. One connection
// and one shared-memory segment are kept from the first call on and used under a lock, so one
// instance serves any thread; a call whose connection broke is tried once more on a fresh one.
class X11Screen final : public Screen {
  public:
    // An empty name means $DISPLAY.
    explicit X11Screen(std::string display_name = {});
    ~X11Screen() override;
    X11Screen(const X11Screen&) = delete;
    X11Screen& operator=(const X11Screen&) = delete;

    // Shared memory first, the core image request when that fails. The rectangle must lie
    // inside the root window.
    Result<RgbaImage> copy_rect(const ScreenRect& rect) override;
    Result<std::vector<Monitor>> monitors() override;
    Result<ScreenPoint> cursor_position() override;

  private:
    struct Session;
    template <typename Call>
    auto on_session(Call call) -> decltype(call(std::declval<Session&>()));

    std::string display_name_;
    std::mutex mutex_;
    std::unique_ptr<Session> session_;
};

}  // namespace tarn::platform::x11
