/*
 * Asks x11_shown_on_screen over the kept connection and checks afterwards whether that connection
 * broke, since a false answer may then come from the failure and not from the window.
 */
#include "platform/x11/x11_shown_window.h"

#include <utility>

#include "platform/x11/x11_window_pixels.h"

namespace tarn::platform::x11 {

X11ShownWindow::X11ShownWindow(std::string display_name) : display_name_(std::move(display_name)) {}

bool X11ShownWindow::shown(unsigned long window) {
    std::lock_guard lock(mutex_);
    for (int attempt = 0;; ++attempt) {
        if (!connection_) {
            auto opened = Connection::open(display_name_);
            if (!opened) return false;
            connection_.emplace(std::move(opened).value());
        }
        const bool answer = x11_shown_on_screen(connection_->display(), window);
        if (!connection_->broken()) return answer;
        connection_.reset();
        // The second break ends the loop with the connection dropped, so the next call opens a new
        // one.
        if (attempt > 0) return answer;
    }
}

}  // namespace tarn::platform::x11
