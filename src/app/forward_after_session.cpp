#include "app/forward_after_session.h"

#include <cstdio>

#include "app/app_config.h"

namespace tarn::app {

bool ForwardAfterSession::hold(const std::string& label, std::function<void()> later) {
    if (label != kMainWindowLabel || gate_.open() == OpenSession::none) return false;
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        first = held_.empty();
        held_.push_back(std::move(later));
    }
    if (first) {
        std::fprintf(stderr, "[dock] the main window comes forward once the %s has ended\n",
                     open_session_name(gate_.open()));
        main_.run_on_main_after(poll_, [this] { check(); });
    }
    return true;
}

// Asked again at every poll: a session has no single end to wait for (a cancel, a hand-over, a
// scrolling capture stopping, the native selector closing).
void ForwardAfterSession::check() {
    if (gate_.open() != OpenSession::none) {
        main_.run_on_main_after(poll_, [this] { check(); });
        return;
    }
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(mutex_);
        due.swap(held_);
    }
    for (auto& later : due) later();
}

}  // namespace tarn::app
