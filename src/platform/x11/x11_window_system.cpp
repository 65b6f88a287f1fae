/*
 * Serves window and monitor requests by opening an X connection for each call and passing its
 * display to the functions that do the work. A failed open ends the call with that error. The
 * display name and the options are all that persists between calls, and nothing here changes them
 * after construction. A window capture runs through description, top-level lookup and one of two
 * copy routes; a monitor capture is clipped to the root window first.
 */
#include "platform/x11/x11_window_system.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "base/format.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_root_copy.h"
#include "platform/x11/x11_window_pixels.h"
#include "platform/x11/x11_windows.h"
#include "platform/x11/xlib.h"

namespace tarn::platform::x11 {

namespace {

// The part of `rect` inside the root window, or nothing.
std::optional<ScreenRect> clip_to_root(Display* display, const ScreenRect& rect) {
    auto bounds = root_bounds(display);
    if (!bounds) return std::nullopt;
    // The edges are worked out in 64 bits because x plus width can pass the 32-bit range. On a
    // 1920x1080 root, x -100 with width 500 gives left 0 and right 400, so the result starts at 0
    // and is 400 wide.
    const int64_t left = std::max<int64_t>(rect.x, 0);
    const int64_t top = std::max<int64_t>(rect.y, 0);
    const int64_t right = std::min<int64_t>(int64_t{rect.x} + rect.width, bounds->width);
    const int64_t bottom = std::min<int64_t>(int64_t{rect.y} + rect.height, bounds->height);
    // A rectangle that only touches an edge counts as outside, so the unsigned sizes below are at
    // least 1.
    if (left >= right || top >= bottom) return std::nullopt;
    return ScreenRect{static_cast<int32_t>(left), static_cast<int32_t>(top),
                      static_cast<uint32_t>(right - left), static_cast<uint32_t>(bottom - top)};
}

}  // namespace

X11WindowSystem::X11WindowSystem(std::string display_name, WindowListOptions options)
    : display_name_(std::move(display_name)), options_(options) {}

Result<std::vector<TopLevelWindow>> X11WindowSystem::windows() {
    auto connection = Connection::open(display_name_);
    if (!connection) return std::move(connection).take_error();
    // Left empty, it keeps windows of every process in the list.
    std::optional<pid_t> excluded;
    if (!options_.include_own_process) excluded = getpid();
    return list_x11_windows(connection->display(), excluded);
}

Result<RgbaImage> X11WindowSystem::capture_window(uint32_t id) {
    auto connection = Connection::open(display_name_);
    if (!connection) return std::move(connection).take_error();
    Display* display = connection->display();
    auto window = describe_x11_window(display, id);
    if (!window) return std::move(window).take_error();
    // A minimised window is unmapped: on X11 it keeps no pixels anywhere.
    if (window->minimized) return fail(fmt::format("Window {} is minimized", id));
    auto top = x11_top_level_of(display, id);
    if (!top) return std::move(top).take_error();
    // The window as listed, frame included: the frame's own picture holds it.
    const ScreenRect listed{window->x, window->y, window->width, window->height};
    if (composite_available(display)) return copy_redirected_window(display, *top, listed);
    return copy_raised_window(display, id, *top, listed);
}

Result<RgbaImage> X11WindowSystem::capture_monitor(const Monitor& monitor) {
    auto connection = Connection::open(display_name_);
    if (!connection) return std::move(connection).take_error();
    Display* display = connection->display();
    const auto visible =
        clip_to_root(display, ScreenRect{monitor.x, monitor.y, monitor.width, monitor.height});
    if (!visible) return fail(fmt::format("Monitor {} lies outside the screen", monitor.name));
    return copy_root_rect(display, *visible);
}

}  // namespace tarn::platform::x11
