// The GTK main loop, and work handed to it from other threads.

#include <algorithm>
#include <memory>
#include <mutex>

#include "host/gtk/gtk_host_state.h"

namespace tarn::host::gtk {

bool GtkHost::is_main_thread() const {
    return g_thread_self() == main_thread_id_;
}

void GtkHost::run_on_main(std::function<void()> fn) {
    auto* task = new std::function<void()>(std::move(fn));
    // Always queued: g_main_context_invoke would run fn at once on whichever thread can
    // acquire the context, which is not necessarily the main thread.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        task, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// Returns true only once fn has finished, false if the loop has stopped or stops first. On the
// main thread fn runs directly, since waiting there would block the very loop that has to run it.
bool GtkHost::run_on_main_and_wait(std::function<void()> fn) {
    if (is_main_thread()) {
        fn();
        return true;
    }
    // Shared with the queued task, which can outlive this call when the loop stops first.
    auto done = std::make_shared<bool>(false);
    uint64_t stops = 0;
    {
        std::lock_guard lock(wait_mutex_);
        if (loop_stopped_) return false;
        // The count tells one run of the loop from the next: if it goes from 3 to 4 and run()
        // starts again before the waiter wakes, loop_stopped_ is false once more but the count
        // still differs.
        stops = loop_stops_;
    }
    run_on_main([this, fn = std::move(fn), done, stops] {
        {
            // The waiter gave up when the loop stopped; what fn refers to may be gone.
            std::lock_guard lock(wait_mutex_);
            if (loop_stops_ != stops) return;
        }
        // Called without the lock, as fn may itself call run_on_main_after, which takes the same
        // mutex.
        fn();
        std::lock_guard lock(wait_mutex_);
        *done = true;
        wait_done_.notify_all();
    });
    std::unique_lock lock(wait_mutex_);
    wait_done_.wait(lock, [&] { return *done || loop_stops_ != stops; });
    return *done;
}

// Does not wait; fn is dropped unrun if the loop stops before the delay is over.
void GtkHost::run_on_main_after(std::chrono::milliseconds delay, std::function<void()> fn) {
    uint64_t stops = 0;
    {
        std::lock_guard lock(wait_mutex_);
        stops = loop_stops_;
    }
    auto* task = new std::function<void()>([this, fn = std::move(fn), stops] {
        {
            std::lock_guard lock(wait_mutex_);
            if (loop_stops_ != stops) return;
        }
        fn();
    });
    // A negative delay counts as 0: cast to unsigned, -5 would become a wait of weeks.
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(std::max<int64_t>(0, delay.count())),
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        task, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

void GtkHost::run() {
    {
        std::lock_guard lock(wait_mutex_);
        loop_stopped_ = false;
    }
    auto* loop = g_main_loop_new(nullptr, FALSE);
    loop_ = loop;
    g_main_loop_run(loop);
    loop_ = nullptr;
    g_main_loop_unref(loop);
    {
        // Flag and count change under one lock, so a new caller is turned away and a waiting one,
        // woken below, sees its count outdated.
        std::lock_guard lock(wait_mutex_);
        loop_stopped_ = true;
        ++loop_stops_;
    }
    wait_done_.notify_all();
}

void GtkHost::quit() {
    if (loop_) g_main_loop_quit(static_cast<GMainLoop*>(loop_));
}

}  // namespace tarn::host::gtk
