#include "platform/x11/x11_screen.h"

#include <utility>

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_monitors.h"
#include "platform/x11/x11_root_copy.h"
#include "platform/x11/xlib.h"

namespace tarn::platform::x11 {

X11Screen::X11Screen(std::string display_name) : display_name_(std::move(display_name)) {}

Result<RgbaImage> X11Screen::copy_rect(const ScreenRect& rect) {
    auto connection = Connection::open(display_name_);
    if (!connection) return std::move(connection).take_error();
    return copy_root_rect(connection->display(), rect);
}

Result<std::vector<Monitor>> X11Screen::monitors() {
    auto connection = Connection::open(display_name_);
    if (!connection) return std::move(connection).take_error();
    return list_x11_monitors(connection->display());
}

Result<ScreenPoint> X11Screen::cursor_position() {
    auto connection = Connection::open(display_name_);
    if (!connection) return std::move(connection).take_error();
    Display* display = connection->display();
    ErrorTrap trap(display);
    ::Window root = 0;
    ::Window child = 0;
    int root_x = 0;
    int root_y = 0;
    int window_x = 0;
    int window_y = 0;
    unsigned mask = 0;
    const bool on_screen = XQueryPointer(display, connection->root(), &root, &child, &root_x,
                                         &root_y, &window_x, &window_y, &mask) != 0;
    if (auto error = trap.take_error()) return fail(*error);
    if (!on_screen) return fail("The pointer is on another screen");
    return ScreenPoint{root_x, root_y};
}

}  // namespace tarn::platform::x11
