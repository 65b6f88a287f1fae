/*
 * Opens and closes X display connections, and remembers which of them were lost. Opening installs
 * an I/O error hook and registers the display with the error trap code; closing undoes the
 * registration. The set of lost displays is shared by all connections and guarded by one mutex.
 */
#include "platform/x11/x11_connection.h"

#include <mutex>
#include <set>
#include <utility>

#include "base/format.h"
#include "platform/x11/x11_error_trap.h"
#include "platform/x11/xlib.h"

namespace tarn::platform::x11 {

namespace {

std::mutex broken_mutex;
std::set<Display*>& broken_connections() {
    static std::set<Display*> broken;
    return broken;
}

// Called after an I/O error of one of our connections. Returning keeps the process alive; the
// connection is marked broken and its calls fail from then on.
void keep_running_after_io_error(Display* display, void*) {
    std::lock_guard lock(broken_mutex);
    broken_connections().insert(display);
}

}  // namespace

Result<Connection> Connection::open(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
    if (display == nullptr) {
        // XDisplayName resolves a null name to $DISPLAY, so the message shows the display that was
        // really tried.
        const char* shown = XDisplayName(display_name.empty() ? nullptr : display_name.c_str());
        return fail(fmt::format("Cannot open X display '{}'", shown ? shown : ""));
    }
    // Without this hook, Xlib ends the process when the server goes away.
    XSetIOErrorExitHandler(display, keep_running_after_io_error, nullptr);
    register_connection(display);
    return Connection(display);
}

Connection::Connection(Connection&& other) noexcept
    : display_(std::exchange(other.display_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    // Self-assignment must not close the display it is about to keep.
    if (this != &other) {
        close();
        display_ = std::exchange(other.display_, nullptr);
    }
    return *this;
}

Connection::~Connection() {
    close();
}

bool Connection::broken() const {
    std::lock_guard lock(broken_mutex);
    return broken_connections().count(display_) != 0;
}

unsigned long Connection::root() const {
    return DefaultRootWindow(display_);
}

void Connection::close() {
    if (display_ == nullptr) return;
    Display* display = std::exchange(display_, nullptr);
    // Still registered during the close, so late X errors are dropped instead of reaching another
    // handler.
    XCloseDisplay(display);
    unregister_connection(display);
    // Locked only after XCloseDisplay, which may run the I/O error hook that takes this same
    // mutex. Erasing the mark keeps a later connection at the same address from looking broken.
    std::lock_guard lock(broken_mutex);
    broken_connections().erase(display);
}

}  // namespace tarn::platform::x11
