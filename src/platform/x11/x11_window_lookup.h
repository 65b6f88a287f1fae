#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/child_windows.h"
#include "platform/window_lookup.h"
#include "platform/x11/x11_connection.h"

namespace tarn::platform::x11 {

// Window lookups through the window manager's EWMH lists and the root window's stacking. One
// connection, opened at the first call and again after it breaks, serves every call of the
// instance, one call at a time, so one instance serves any thread without a connection's set-up
// on every lookup.
class X11WindowLookup final : public WindowLookup, public ChildWindows {
  public:
    explicit X11WindowLookup(std::string display_name = {})
        : display_name_(std::move(display_name)) {}

    Result<std::optional<uint32_t>> window_at(int32_t x, int32_t y) override;
    // A managed client is its own top-level window on X11.
    std::optional<uint32_t> root_of(uint32_t window) override;
    std::optional<WindowFacts> facts(uint32_t window) override;
    Result<std::vector<uint32_t>> stacking_top_down() override;
    std::optional<ScreenRect> client_rect(uint32_t window) override;
    Result<std::optional<uint32_t>> focused_window() override;
    std::vector<WindowFacts> descendants(uint32_t window) override;

  private:
    // Runs `fn` on the open connection, or answers `closed` when none can be opened.
    template <class Fn, class T>
    T with_display(Fn&& fn, T closed);

    std::string display_name_;
    std::mutex mutex_;
    std::optional<Connection> connection_;
};

}  // namespace tarn::platform::x11
