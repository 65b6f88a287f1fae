/*
 * Grabs key combinations on the X server and passes their presses and releases to handlers on the
 * main thread. A service thread does the grabbing and reads the events; the methods that change
 * something queue a task for it, wake it through an eventfd and block until the result is there.
 * The bindings are the record of what is registered, kept behind a mutex so that a lookup needs no
 * round trip to that thread. Pausing gives the keys back to the server but keeps the record, from
 * which resuming grabs them again.
 */
#include "host/x11/x11_global_shortcuts.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/format.h"
#include "host/x11/x11_key_grab.h"
#include "host/x11/x11_keysyms.h"
#include "host/x11/xkb.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_error_trap.h"

namespace tarn::host::x11 {
namespace {

constexpr const char* kConnectionLost = "The X connection for global shortcuts was lost";

// Keeps the keycode and modifiers worked out at registration, so that the release names exactly
// what was grabbed even if the keyboard layout has changed since.
struct Binding {
    ShortcutHandler handler;
    KeyGrab grab;
};

// A combination whose main key is down, with the handler its release goes to.
struct HeldKey {
    Shortcut shortcut;
    ShortcutHandler handler;
};

}  // namespace

// queue_mutex guards the queue and `stopping`, record_mutex guards the bindings. The two are never
// held together, so there is no lock order to keep.
struct X11GlobalShortcuts::Impl {
    explicit Impl(MainThread& main) : main_thread(main) {}

    MainThread& main_thread;
    // Empty when set-up failed. The public methods that queue work test it first, because without
    // it no thread serves the queue.
    std::optional<platform::x11::Connection> connection;
    // Why there is no connection.
    std::string unavailable;
    int wake_fd = -1;
    std::thread thread;

    std::mutex queue_mutex;
    std::deque<std::function<void()>> queue;
    bool stopping = false;

    // Written on the service thread, read from any thread.
    std::mutex record_mutex;
    std::map<Shortcut, Binding> bindings;

    // Service thread only.
    ModifierMasks masks;
    // Set once the X socket reports a hang-up or an error, and not cleared again. The thread goes
    // on serving requests so that callers still get an answer.
    bool broken = false;
    // The bindings are recorded but their keys are not grabbed.
    bool paused = false;
    // Keyed by keycode alone, because modifiers may be let go first: for Ctrl+K, lifting Ctrl and
    // then K must still deliver the release.
    std::map<unsigned, HeldKey> held;

    Display* display() const { return connection->display(); }

    void wake() const {
        const uint64_t one = 1;
        (void)!write(wake_fd, &one, sizeof one);
    }

    // Runs `work` on the service thread and waits for it; never involves the main thread.
    Status run_on_service_thread(std::function<Status()> work) {
        // The task lives on this stack and the queue refers to it, which holds because get()
        // blocks until it has run. Calling this from the service thread would wait for itself
        // forever.
        std::packaged_task<Status()> task(std::move(work));
        auto result = task.get_future();
        {
            std::lock_guard lock(queue_mutex);
            // Tested under the same lock that guards the queue, so a task that gets in is run
            // before the thread ends.
            if (stopping) return fail("The global shortcut service is shutting down");
            queue.emplace_back([&task] { task(); });
        }
        wake();
        return result.get();
    }

    void serve() {
        const int x_fd = ConnectionNumber(display());
        for (;;) {
            std::deque<std::function<void()>> batch;
            {
                std::lock_guard lock(queue_mutex);
                // Taking the whole queue at once lets the requests run without the lock, so other
                // threads can queue more meanwhile.
                batch.swap(queue);
                // Stopping waits for an empty batch; callers already queued get their results
                // first.
                if (batch.empty() && stopping) return;
            }
            for (auto& request : batch) request();
            // Xlib may have read events into its own queue while a request was talking to the
            // server. poll() sees only the socket, so these must be drained before sleeping.
            while (!broken && XPending(display()) > 0) {
                XEvent event;
                XNextEvent(display(), &event);
                handle(event);
            }
            if (!batch.empty()) continue;
            pollfd fds[2] = {{wake_fd, POLLIN, 0}, {x_fd, POLLIN, 0}};
            // A lost socket is left out, since its hang-up would end every poll() at once and spin
            // the loop. A failed poll(), as after a signal, just starts another round.
            if (poll(fds, broken ? 1 : 2, -1) < 0) continue;
            if (fds[0].revents & POLLIN) {
                // Reading resets the counter so that the next poll() can sleep. A wake-up that
                // comes between the queue check and poll() leaves the counter above zero, so no
                // request is missed.
                uint64_t count = 0;
                (void)!read(wake_fd, &count, sizeof count);
            }
            if (!broken && (fds[1].revents & (POLLHUP | POLLERR))) broken = true;
        }
    }

    void handle(XEvent& event) {
        switch (event.type) {
            case KeyPress:
                on_press(event.xkey);
                break;
            case KeyRelease:
                on_release(event.xkey);
                break;
            case MappingNotify:
                XRefreshKeyboardMapping(&event.xmapping);
                break;
            default:
                break;
        }
    }

    void on_press(const XKeyEvent& key) {
        // A key that is still down repeats: one press, one action.
        if (held.count(key.keycode) != 0) return;
        const unsigned modifiers = significant_modifiers(key.state, masks);
        std::optional<HeldKey> pressed;
        {
            // The handler is copied under the lock and delivered after it is released, so the
            // binding may vanish meanwhile.
            std::lock_guard lock(record_mutex);
            for (const auto& [shortcut, binding] : bindings) {
                if (binding.grab.keycode == static_cast<int>(key.keycode) &&
                    binding.grab.modifiers == modifiers) {
                    pressed = HeldKey{shortcut, binding.handler};
                    break;
                }
            }
        }
        if (!pressed) return;
        // Remembered apart from the bindings, so a release that comes after unregister_all still
        // reaches the handler that saw the press.
        held.emplace(key.keycode, *pressed);
        deliver(*pressed, KeyState::pressed);
    }

    void on_release(const XKeyEvent& key) {
        auto found = held.find(key.keycode);
        // Releases without a recorded press are dropped, such as those of keys forgotten by
        // pause().
        if (found == held.end()) return;
        HeldKey released = std::move(found->second);
        held.erase(found);
        deliver(released, KeyState::released);
    }

    void deliver(const HeldKey& key, KeyState state) {
        // The closure owns copies of handler and shortcut, because `key` refers to a local of the
        // service thread.
        main_thread.run_on_main(
            [handler = key.handler, shortcut = key.shortcut, state] { handler(shortcut, state); });
    }

    // Runs its checks first, then grabs, then records, so a failure at any step leaves the
    // bindings as they were.
    Status grab(const Shortcut& shortcut, ShortcutHandler handler) {
        if (broken) return fail(kConnectionLost);
        const std::string text = shortcut_text(shortcut);
        const auto keysym = keysym_for_key(shortcut.key);
        if (!keysym) return fail(fmt::format("Key '{}' has no X key symbol", shortcut.key));
        const KeyCode keycode = XKeysymToKeycode(display(), *keysym);
        // XKeysymToKeycode answers 0 when no key of the current layout carries the symbol.
        if (keycode == 0) {
            return fail(fmt::format("Key combination {} has no key on this keyboard", text));
        }
        const KeyGrab grab{keycode, x_modifiers(shortcut.modifiers, masks)};
        {
            std::lock_guard lock(record_mutex);
            if (bindings.count(shortcut) != 0) {
                return fail(fmt::format("Key combination {} is already registered", text));
            }
            // Two names for one key ("shift+!" and "shift+1" on most layouts).
            for (const auto& [other, binding] : bindings) {
                if (binding.grab.keycode == grab.keycode &&
                    binding.grab.modifiers == grab.modifiers) {
                    return fail(fmt::format(
                        "Key combination {} uses the same keys as {}, which is already registered",
                        text, shortcut_text(other)));
                }
            }
        }
        // While paused the combination is only recorded; a conflict with another program then
        // shows up in resume().
        if (!paused) {
            if (auto grabbed = grab_key(display(), grab, masks, text); !grabbed) return grabbed;
        }
        // The lock was given up during the grab, yet the checks above still hold, because bindings
        // are added and removed on this thread alone.
        std::lock_guard lock(record_mutex);
        bindings.emplace(shortcut, Binding{std::move(handler), grab});
        return {};
    }

    Status ungrab_all() {
        std::map<Shortcut, Binding> released;
        {
            std::lock_guard lock(record_mutex);
            // The record is emptied before the server is asked, so is_registered already answers
            // false, and the record stays empty even if releasing fails.
            released.swap(bindings);
        }
        // A lost connection took its grabs with it; a paused service holds none.
        if (broken || paused) return {};
        // Ungrab requests have no reply and their errors arrive later, so one trap spans the whole
        // loop and is asked once at the end.
        platform::x11::ErrorTrap trap(display());
        for (const auto& [shortcut, binding] : released) ungrab_key(display(), binding.grab, masks);
        if (auto error = trap.take_error()) {
            return fail(fmt::format("Failed to release key grabs: {}", *error));
        }
        return {};
    }

    Status pause() {
        if (paused) return {};
        // Set before the keys are released, so an error below still leaves the service paused and
        // a second call does nothing.
        paused = true;
        // Their releases now go to the focused window.
        held.clear();
        if (broken) return {};
        // A copy keeps the X calls outside the lock, which is_registered takes on other threads.
        std::vector<KeyGrab> grabs;
        {
            std::lock_guard lock(record_mutex);
            for (const auto& [shortcut, binding] : bindings) grabs.push_back(binding.grab);
        }
        platform::x11::ErrorTrap trap(display());
        for (const KeyGrab& grab : grabs) ungrab_key(display(), grab, masks);
        if (auto error = trap.take_error()) {
            return fail(fmt::format("Failed to release key grabs: {}", *error));
        }
        return {};
    }

    Status resume() {
        if (!paused) return {};
        paused = false;
        if (broken) return fail(kConnectionLost);
        // The copy also allows the loop to erase bindings as it goes. If one of three keys is
        // taken, the other two are grabbed, the third loses its binding and its error is returned;
        // several errors are joined with " | ".
        std::vector<std::pair<Shortcut, KeyGrab>> grabs;
        {
            std::lock_guard lock(record_mutex);
            for (const auto& [shortcut, binding] : bindings)
                grabs.emplace_back(shortcut, binding.grab);
        }
        std::string failures;
        for (const auto& [shortcut, grab] : grabs) {
            auto grabbed = grab_key(display(), grab, masks, shortcut_text(shortcut));
            if (grabbed) continue;
            // Taken meanwhile: unregistered, so the next pass reports it and tries again.
            std::lock_guard lock(record_mutex);
            bindings.erase(shortcut);
            if (!failures.empty()) failures += " | ";
            failures += grabbed.error();
        }
        if (!failures.empty()) return fail(failures);
        return {};
    }
};

// Failure to set up does not throw: the reason is kept in `unavailable`, and register_shortcut
// returns it on each call.
X11GlobalShortcuts::X11GlobalShortcuts(MainThread& main_thread, const std::string& display_name)
    : impl_(std::make_unique<Impl>(main_thread)) {
    auto opened = platform::x11::Connection::open(display_name);
    if (!opened) {
        impl_->unavailable = opened.error();
        return;
    }
    impl_->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl_->wake_fd < 0) {
        impl_->unavailable =
            fmt::format("Failed to create the global shortcut wake-up: {}", std::strerror(errno));
        return;
    }
    impl_->connection.emplace(std::move(opened).value());
    // A held key then repeats as presses alone, which on_press drops, instead of release and
    // press pairs that look like new presses.
    XkbSetDetectableAutoRepeat(impl_->display(), True, nullptr);
    // Read before the thread starts, so the thread can use the masks without a lock.
    impl_->masks = read_modifier_masks(impl_->display());
    try {
        impl_->thread = std::thread([impl = impl_.get()] { impl->serve(); });
    } catch (const std::system_error& error) {
        impl_->unavailable =
            fmt::format("Failed to start the global shortcut thread: {}", error.what());
        // Without this reset the public methods would queue work that no thread runs and wait for
        // it forever.
        impl_->connection.reset();
    }
}

// `stopping` is set before the wake-up because the thread sleeps without a timeout. The join comes
// before the eventfd is closed and the connection destroyed, as the thread uses both until it
// ends.
X11GlobalShortcuts::~X11GlobalShortcuts() {
    if (impl_->thread.joinable()) {
        {
            std::lock_guard lock(impl_->queue_mutex);
            impl_->stopping = true;
        }
        impl_->wake();
        impl_->thread.join();
    }
    if (impl_->wake_fd >= 0) close(impl_->wake_fd);
}

// Answers from the record without asking the service thread, so a paused combination still counts
// as registered.
bool X11GlobalShortcuts::is_registered(const Shortcut& shortcut) {
    std::lock_guard lock(impl_->record_mutex);
    return impl_->bindings.count(shortcut) != 0;
}

Status X11GlobalShortcuts::register_shortcut(const Shortcut& shortcut, ShortcutHandler handler) {
    if (!impl_->connection) return fail(impl_->unavailable);
    // Capturing by reference is enough here, since the call returns only after the work has run or
    // been refused.
    return impl_->run_on_service_thread([&] { return impl_->grab(shortcut, std::move(handler)); });
}

Status X11GlobalShortcuts::unregister_all() {
    // Without a connection nothing can have been registered.
    if (!impl_->connection) return {};
    return impl_->run_on_service_thread([&] { return impl_->ungrab_all(); });
}

Status X11GlobalShortcuts::set_paused(bool paused) {
    // With no connection there are no grabs to release or restore, so either request succeeds.
    if (!impl_->connection) return {};
    return impl_->run_on_service_thread(
        [this, paused] { return paused ? impl_->pause() : impl_->resume(); });
}

}  // namespace tarn::host::x11
