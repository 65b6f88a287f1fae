/*
 * Answers window queries by handing each one, as a lambda, to with_display, which supplies the
 * shared connection. The x11_ functions do the lookup; the methods here add the lock, the
 * connection and an answer for when none opens. Those returning a Result report that failure,
 * while the others give an empty value, which looks the same as finding nothing.
 */
#include "platform/x11/x11_window_lookup.h"

#include "platform/x11/x11_windows.h"

namespace tarn::platform::x11 {

template <class Fn, class T>
T X11WindowLookup::with_display(Fn&& fn, T closed) {
    // Held until fn returns, so fn must not call back into this object: the mutex is not
    // recursive.
    std::lock_guard lock(mutex_);
    // A break during fn is noticed only here, on the next call; the call that met it returns
    // whatever fn made of it.
    if (connection_ && connection_->broken()) connection_.reset();
    if (!connection_) {
        auto opened = Connection::open(display_name_);
        if (!opened) {
            // Chosen at compile time: a T that can be built from a failure carries the error, and
            // closed then only serves to name T.
            if constexpr (requires { T(fail(opened.error())); }) {
                return T(fail(opened.error()));
            } else {
                return closed;
            }
        }
        connection_.emplace(std::move(opened).value());
    }
    return fn(connection_->display());
}

Result<std::optional<uint32_t>> X11WindowLookup::window_at(int32_t x, int32_t y) {
    return with_display([&](_XDisplay* display) { return x11_window_at(display, x, y); },
                        Result<std::optional<uint32_t>>(std::nullopt));
}

std::optional<uint32_t> X11WindowLookup::root_of(uint32_t window) {
    return with_display([&](_XDisplay* display) { return x11_client_of(display, window); },
                        std::optional<uint32_t>());
}

std::optional<WindowFacts> X11WindowLookup::facts(uint32_t window) {
    return with_display([&](_XDisplay* display) { return x11_window_facts(display, window); },
                        std::optional<WindowFacts>());
}

Result<std::vector<uint32_t>> X11WindowLookup::stacking_top_down() {
    return with_display([](_XDisplay* display) { return x11_stacking_top_down(display); },
                        Result<std::vector<uint32_t>>(std::vector<uint32_t>()));
}

std::optional<ScreenRect> X11WindowLookup::client_rect(uint32_t window) {
    return with_display([&](_XDisplay* display) { return x11_client_rect(display, window); },
                        std::optional<ScreenRect>());
}

Result<std::optional<uint32_t>> X11WindowLookup::focused_window() {
    return with_display([](_XDisplay* display) { return x11_focused_client(display); },
                        Result<std::optional<uint32_t>>(std::nullopt));
}

std::vector<WindowFacts> X11WindowLookup::descendants(uint32_t window) {
    return with_display([&](_XDisplay* display) { return x11_descendants(display, window); },
                        std::vector<WindowFacts>());
}

}  // namespace tarn::platform::x11
