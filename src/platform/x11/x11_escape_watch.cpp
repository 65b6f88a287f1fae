/*
 * Watches for the Escape key across the whole desktop and runs a callback when it is pressed.
 * start launches a thread that opens its own connection and grabs the key, then waits for that
 * thread to report success or failure through a promise. Afterwards the thread alternates between
 * draining events and short polls until the destructor sets the stop flag and joins it.
 */
#include "platform/x11/x11_escape_watch.h"

#include <X11/keysym.h>
#include <poll.h>

#include <future>

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_error_trap.h"
#include "platform/x11/xlib.h"

namespace tarn::platform::x11 {
namespace {

// Escape with Caps Lock or Num Lock on is still Escape.
constexpr unsigned kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
// Bounds how long an idle thread takes to notice the stop flag, and so how long the destructor
// waits.
constexpr int kPollMilliseconds = 20;

}  // namespace

Result<std::unique_ptr<EscapeWatch>> X11EscapeWatch::start(std::function<void()> on_escape) {
    std::unique_ptr<X11EscapeWatch> watch(new X11EscapeWatch());
    std::promise<Status> grabbed;
    auto grab_result = grabbed.get_future();
    // Refers into the heap object, so it stays valid when the unique_ptr is moved to the caller.
    std::atomic<bool>& stop = watch->stop_;
    watch->thread_ = std::thread(
        [&stop, on_escape = std::move(on_escape), grabbed = std::move(grabbed)]() mutable {
            auto connection = Connection::open({});
            if (!connection) {
                grabbed.set_value(fail(connection.error()));
                return;
            }
            Display* display = connection->display();
            const ::Window root = DefaultRootWindow(display);
            const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
            // Declared after the connection so that it is destroyed first; its destructor still
            // syncs on the display.
            ErrorTrap trap(display);
            // A grab matches its modifiers exactly, so each lock combination needs its own.
            for (unsigned locks : kLockVariants) {
                XGrabKey(display, escape, locks, root, False, GrabModeAsync, GrabModeAsync);
            }
            if (auto error = trap.take_error()) {
                // Some of the four grabs may have succeeded, so all are released.
                for (unsigned locks : kLockVariants) XUngrabKey(display, escape, locks, root);
                (void)trap.take_error();
                grabbed.set_value(fail("Escape is held by another program"));
                return;
            }
            grabbed.set_value(Status{});
            pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
            while (!stop) {
                // Xlib may already have queued events that poll cannot see on the socket, so the
                // queue is emptied before waiting.
                while (XPending(display) > 0) {
                    XEvent event;
                    XNextEvent(display, &event);
                    // Runs on the watch's thread, so the callback must not destroy the watch: a
                    // thread cannot join itself.
                    if (event.type == KeyPress && event.xkey.keycode == escape) on_escape();
                }
                poll(&descriptor, 1, kPollMilliseconds);
            }
            for (unsigned locks : kLockVariants) XUngrabKey(display, escape, locks, root);
            (void)trap.take_error();
        });
    Status status = grab_result.get();
    if (!status) {
        watch->thread_.join();
        return std::move(status).take_error();
    }
    return std::unique_ptr<EscapeWatch>(std::move(watch));
}

X11EscapeWatch::~X11EscapeWatch() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

}  // namespace tarn::platform::x11
