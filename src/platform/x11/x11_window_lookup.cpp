#include "platform/x11/x11_window_lookup.h"

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_windows.h"

namespace tarn::platform::x11 {

Result<std::optional<uint32_t>> X11WindowLookup::window_at(int32_t x, int32_t y) {
    auto connection = Connection::open(display_name_);
    if (!connection) return std::move(connection).take_error();
    return x11_window_at(connection->display(), x, y);
}

std::optional<uint32_t> X11WindowLookup::root_of(uint32_t window) {
    auto connection = Connection::open(display_name_);
    if (!connection) return std::nullopt;
    return x11_client_of(connection->display(), window);
}

std::optional<WindowFacts> X11WindowLookup::facts(uint32_t window) {
    auto connection = Connection::open(display_name_);
    if (!connection) return std::nullopt;
    return x11_window_facts(connection->display(), window);
}

Result<std::vector<uint32_t>> X11WindowLookup::stacking_top_down() {
    auto connection = Connection::open(display_name_);
    if (!connection) return std::move(connection).take_error();
    return x11_stacking_top_down(connection->display());
}

std::optional<ScreenRect> X11WindowLookup::client_rect(uint32_t window) {
    auto connection = Connection::open(display_name_);
    if (!connection) return std::nullopt;
    return x11_client_rect(connection->display(), window);
}

Result<std::optional<uint32_t>> X11WindowLookup::focused_window() {
    auto connection = Connection::open(display_name_);
    if (!connection) return std::move(connection).take_error();
    return x11_focused_client(connection->display());
}

std::vector<WindowFacts> X11WindowLookup::descendants(uint32_t window) {
    auto connection = Connection::open(display_name_);
    if (!connection) return {};
    return x11_descendants(connection->display(), window);
}

}  // namespace tarn::platform::x11
