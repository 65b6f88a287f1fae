#include "platform/x11/x11_error_trap.h"

#include <map>
#include <mutex>
#include <utility>

#include "base/format.h"
#include "platform/x11/xlib.h"

namespace tarn::platform::x11 {

struct TrapRegistry {
    std::mutex mutex;
    std::map<Display*, int> connections;
    // The innermost trap of each connection.
    std::map<Display*, ErrorTrap*> traps;
    // The handler that was installed before ours; it gets the errors of every other connection.
    XErrorHandler chained = nullptr;
};

namespace {

TrapRegistry& registry() {
    static TrapRegistry instance;
    return instance;
}

int on_x_error(Display* display, XErrorEvent* event);

// Ours is installed again whenever a trap starts, so a handler that someone installed later
// (GTK does at start-up) is chained rather than left in charge of our connections.
void install_handler(TrapRegistry& reg) {
    XErrorHandler previous = XSetErrorHandler(on_x_error);
    if (previous != nullptr && previous != on_x_error) reg.chained = previous;
}

}  // namespace

int handle_x_error(Display* display, void* raw_event) {
    auto* event = static_cast<XErrorEvent*>(raw_event);
    XErrorHandler chained = nullptr;
    {
        TrapRegistry& reg = registry();
        std::lock_guard lock(reg.mutex);
        if (auto trap = reg.traps.find(display); trap != reg.traps.end()) {
            if (!trap->second->first_) {
                trap->second->first_ =
                    ErrorTrap::Recorded{event->error_code, event->request_code, event->minor_code};
            }
            return 0;
        }
        // Late errors of our own connections, outside any trap, are dropped.
        if (reg.connections.count(display) != 0) return 0;
        chained = reg.chained;
    }
    return chained != nullptr ? chained(display, event) : 0;
}

namespace {

int on_x_error(Display* display, XErrorEvent* event) {
    return handle_x_error(display, event);
}

}  // namespace

void register_connection(Display* display) {
    TrapRegistry& reg = registry();
    std::lock_guard lock(reg.mutex);
    ++reg.connections[display];
    install_handler(reg);
}

void unregister_connection(Display* display) {
    TrapRegistry& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto found = reg.connections.find(display);
    if (found != reg.connections.end() && --found->second == 0) reg.connections.erase(found);
}

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
    // Errors of requests sent before the trap belong to whoever sent them.
    XSync(display_, False);
    TrapRegistry& reg = registry();
    std::lock_guard lock(reg.mutex);
    install_handler(reg);
    auto [slot, inserted] = reg.traps.try_emplace(display_, this);
    if (!inserted) {
        outer_ = slot->second;
        slot->second = this;
    }
}

ErrorTrap::~ErrorTrap() {
    XSync(display_, False);
    TrapRegistry& reg = registry();
    std::lock_guard lock(reg.mutex);
    if (outer_ != nullptr) {
        reg.traps[display_] = outer_;
    } else {
        reg.traps.erase(display_);
    }
}

std::optional<std::string> ErrorTrap::take_error() {
    XSync(display_, False);
    std::optional<Recorded> recorded;
    {
        std::lock_guard lock(registry().mutex);
        recorded = std::exchange(first_, std::nullopt);
    }
    if (!recorded) return std::nullopt;
    char text[256] = {};
    XGetErrorText(display_, recorded->error_code, text, sizeof text);
    return fmt::format("X error {} (request {}.{})", text, recorded->request_code,
                       recorded->minor_code);
}

}  // namespace tarn::platform::x11
