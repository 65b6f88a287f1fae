/*
 * Runs screen captures, monitor listing and pointer queries on one X connection that is kept
 * between calls. The public methods pass a function to on_session, which holds the lock for the
 * whole run, opens the session when there is none and hands it over. If the connection turns out
 * broken afterwards, the session is dropped, and after a first attempt the function runs again on
 * a new one.
 */
#include "platform/x11/x11_screen.h"

#include <utility>

#include "base/format.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_monitors.h"
#include "platform/x11/x11_root_copy.h"
#include "platform/x11/x11_shared_grab.h"
#include "platform/x11/xlib.h"

namespace tarn::platform::x11 {

struct X11Screen::Session {
    explicit Session(Connection opened)
        : connection(std::move(opened)), grab(connection.display()) {}
    Connection connection;
    // Declared after the connection, so it detaches before the connection closes.
    SharedGrab grab;
};

// Nothing is opened here, so a wrong display name shows up as an error of the first call.
X11Screen::X11Screen(std::string display_name) : display_name_(std::move(display_name)) {}

// Defined here because the unique_ptr needs the complete Session to delete it.
X11Screen::~X11Screen() = default;

template <typename Call>
auto X11Screen::on_session(Call call) -> decltype(call(std::declval<Session&>())) {
    std::lock_guard lock(mutex_);
    for (int attempt = 0;; ++attempt) {
        if (!session_) {
            auto connection = Connection::open(display_name_);
            if (!connection) return std::move(connection).take_error();
            session_ = std::make_unique<Session>(std::move(connection).value());
        }
        // The function may run twice, so it must not leave anything behind that a second run would
        // trip over.
        auto answer = call(*session_);
        // An error on a working connection, such as a rectangle outside the screen, is a final
        // answer and is not tried again.
        if (!session_->connection.broken()) return answer;
        // Dropped after the second attempt as well, so the next call starts with a new connection.
        session_.reset();
        if (attempt > 0) return answer;
    }
}

Result<RgbaImage> X11Screen::copy_rect(const ScreenRect& rect) {
    return on_session([&](Session& session) -> Result<RgbaImage> {
        auto shared = session.grab.copy(rect);
        if (shared) return shared;
        Display* display = session.connection.display();
        auto core = copy_root_rect(display, rect, CopyMethod::get_image);
        if (core) return core;
        return fail(fmt::format("{}; {}", shared.error(), core.error()));
    });
}

Result<std::vector<Monitor>> X11Screen::monitors() {
    return on_session(
        [](Session& session) { return list_x11_monitors(session.connection.display()); });
}

Result<ScreenPoint> X11Screen::cursor_position() {
    return on_session([](Session& session) -> Result<ScreenPoint> {
        Display* display = session.connection.display();
        ErrorTrap trap(display);
        ::Window root = 0;
        ::Window child = 0;
        int root_x = 0;
        int root_y = 0;
        int window_x = 0;
        int window_y = 0;
        unsigned mask = 0;
        const bool on_screen = XQueryPointer(display, session.connection.root(), &root, &child,
                                             &root_x, &root_y, &window_x, &window_y, &mask) != 0;
        // XQueryPointer also returns False when the request fails, so the error is looked at
        // first; otherwise it would be reported as a pointer on another screen.
        if (auto error = trap.take_error()) return fail(*error);
        if (!on_screen) return fail("The pointer is on another screen");
        return ScreenPoint{root_x, root_y};
    });
}

}  // namespace tarn::platform::x11
