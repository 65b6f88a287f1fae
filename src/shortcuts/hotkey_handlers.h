#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/capture_gate.h"
#include "app/command_bodies.h"
#include "base/clock.h"
#include "host/events.h"
#include "host/global_shortcuts.h"
#include "host/task_runtime.h"
#include "host/windows.h"
#include "shortcuts/mode_handlers.h"
#include "shortcuts/output.h"

namespace tarn::shortcuts {

struct HotkeyDeps {
    host::TaskRuntime& runtime;
    host::Events& events;
    host::Windows& windows;
    // The body of "capture_screen".
    std::function<app::Reply(const app::CaptureScreenArgs&)> capture_screen;
    // The body of "start_region_selection"; empty while the build has no region selection.
    std::function<app::Reply()> start_region_selection;
    LineWriter err = write_stderr_line;
    std::shared_ptr<base::Clock> clock = std::make_shared<base::SystemClock>();
    // Shows the user why a capture asked for by a key did not start (a key gives no other answer).
    std::function<void(const std::string&)> tell_user = nullptr;
    // Turns a key away while a selection is open; none: every key acts.
    const app::CaptureGate* gate = nullptr;
};

// A press this soon after the last accepted press of the same mode is a held or bouncing key and
// is dropped. This is the only repeat guard on the keys' roads: the pages act on every request.
inline constexpr std::chrono::milliseconds kShortcutRepeatInterval{600};

inline constexpr const char* kRegionSelectionUnavailable =
    "Region selection is not available in this build yet";

// What each capture hotkey does when its key goes down. The full-screen, monitor and region
// hotkeys start a one-shot task, so the main loop is free again at once; the window and
// scrolling hotkeys tell the main page, which runs those captures itself. Handlers are called
// on the main thread only.
class HotkeyHandlers {
  public:
    explicit HotkeyHandlers(HotkeyDeps deps)
        : deps_(std::make_shared<const HotkeyDeps>(std::move(deps))) {}

    void on_fullscreen_shortcut(const host::Shortcut& shortcut, host::KeyState state);
    void on_monitor_shortcut(const host::Shortcut& shortcut, host::KeyState state);
    void on_region_shortcut(const host::Shortcut& shortcut, host::KeyState state);
    void on_window_shortcut(const host::Shortcut& shortcut, host::KeyState state);
    void on_scrolling_shortcut(const host::Shortcut& shortcut, host::KeyState state);

    // The five handlers in mode order; they refer to this object.
    ModeHandlers mode_handlers();

  private:
    bool turned_away(const char* mode) const;

    using TimePoint = std::chrono::steady_clock::time_point;
    // Measured from the last accepted press, so a held key captures at most once an interval.
    bool accept_press(std::optional<TimePoint>& last_accepted, const char* mode);

    std::optional<TimePoint> last_fullscreen_;
    std::optional<TimePoint> last_monitor_;
    std::optional<TimePoint> last_window_;
    std::optional<TimePoint> last_scrolling_;
    // Tasks share the dependencies rather than this object: the task runtime may still run a
    // pending task while the program tears down.
    std::shared_ptr<const HotkeyDeps> deps_;
};

}  // namespace tarn::shortcuts
