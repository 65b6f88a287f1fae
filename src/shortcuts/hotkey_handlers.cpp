/*
 * Turns presses of the capture shortcuts into captures or events. A handler acts on the press and
 * not the release, asks the gate, and, except for region, drops a press that follows an accepted
 * one too soon. Fullscreen, monitor and region then run as tasks on the runtime, while window and
 * scrolling emit their mode directly from the handler. Failures go to the error log, since no
 * caller waits for a result.
 */
#include "shortcuts/hotkey_handlers.h"

#include "app/main_window.h"
#include "base/format.h"
#include "base/json.h"

namespace tarn::shortcuts {
namespace {

using SharedDeps = std::shared_ptr<const HotkeyDeps>;

void emit_mode(const HotkeyDeps& deps, const char* mode, const char* failure_prefix) {
    if (auto sent = deps.events.emit("shortcut-triggered", base::Json(mode)); !sent) {
        deps.err(fmt::format("{}: {}", failure_prefix, sent.error()));
    }
}

// Sends a capture to the pages; shows the main window when that fails.
void publish_capture(const HotkeyDeps& deps, const std::string& payload_json) {
    // The payload is JSON text already, so it is not wrapped in a base::Json as a mode name is.
    if (auto sent = deps.events.emit_json("native-screenshot-captured", payload_json); !sent) {
        deps.err(fmt::format("Failed to emit native-screenshot-captured: {}", sent.error()));
        app::show_main_window(deps.windows);
    }
}

void fullscreen_shortcut_task(const HotkeyDeps& deps) {
    auto payload = deps.capture_screen({"fullscreen", true, false});
    if (!payload) {
        deps.err(fmt::format("Fullscreen capture failed: {}", payload.error()));
        return;
    }
    publish_capture(deps, *payload);
}

void monitor_shortcut_task(const HotkeyDeps& deps) {
    auto payload = deps.capture_screen({"monitor", true, false});
    if (!payload) {
        deps.err(fmt::format("Monitor capture failed: {}", payload.error()));
        // The main page runs the monitor capture itself.
        emit_mode(deps, "monitor", "Failed to emit monitor shortcut event");
        return;
    }
    publish_capture(deps, *payload);
}

void region_shortcut_task(const HotkeyDeps& deps) {
    // The starter may be unset; a ready-made failure then takes the same reporting path as a start
    // that failed.
    auto started = deps.start_region_selection ? deps.start_region_selection()
                                               : app::Reply(fail(kRegionSelectionUnavailable));
    if (!started) {
        deps.err(fmt::format("[selector/start] failed to start region selection from shortcut: {}",
                             started.error()));
        if (deps.tell_user)
            deps.tell_user(fmt::format("Region capture failed: {}", started.error()));
    }
}

void spawn(const SharedDeps& deps, void (*task)(const HotkeyDeps&)) {
    // The task holds its own copy of the shared pointer, so the dependencies stay alive until it
    // ends, even if the handlers go first.
    deps->runtime.spawn([deps, task] { task(*deps); });
}

}  // namespace

bool HotkeyHandlers::turned_away(const char* mode) const {
    return deps_->gate && deps_->gate->turns_away(mode, "hotkey");
}

bool HotkeyHandlers::accept_press(std::optional<TimePoint>& last_accepted, const char* mode) {
    const TimePoint now = deps_->clock->now();
    // The interval runs from the last accepted press, as an ignored one leaves the time alone:
    // steady repeats get through once per interval instead of being held off for good. The first
    // press has no time to compare and passes.
    if (last_accepted && now - *last_accepted < kShortcutRepeatInterval) {
        deps_->err(fmt::format("Ignored a repeated {} shortcut within {} ms", mode,
                               kShortcutRepeatInterval.count()));
        return false;
    }
    last_accepted = now;
    return true;
}

void HotkeyHandlers::on_fullscreen_shortcut(const host::Shortcut&, host::KeyState state) {
    // The order matters: accept_press records the time, so it comes last, and a release or a press
    // turned away does not start the interval.
    if (state != host::KeyState::pressed || turned_away("fullscreen") ||
        !accept_press(last_fullscreen_, "fullscreen"))
        return;
    spawn(deps_, fullscreen_shortcut_task);
}

void HotkeyHandlers::on_monitor_shortcut(const host::Shortcut&, host::KeyState state) {
    if (state != host::KeyState::pressed || turned_away("monitor") ||
        !accept_press(last_monitor_, "monitor"))
        return;
    spawn(deps_, monitor_shortcut_task);
}

void HotkeyHandlers::on_region_shortcut(const host::Shortcut&, host::KeyState state) {
    // No interval is kept here: each press the gate lets through reaches the starter.
    if (state != host::KeyState::pressed || turned_away("region")) return;
    spawn(deps_, region_shortcut_task);
}

void HotkeyHandlers::on_window_shortcut(const host::Shortcut&, host::KeyState state) {
    if (state != host::KeyState::pressed || turned_away("window") ||
        !accept_press(last_window_, "window"))
        return;
    emit_mode(*deps_, "window", "Failed to emit window shortcut event");
}

void HotkeyHandlers::on_scrolling_shortcut(const host::Shortcut&, host::KeyState state) {
    if (state != host::KeyState::pressed || turned_away("scrolling") ||
        !accept_press(last_scrolling_, "scrolling"))
        return;
    emit_mode(*deps_, "scrolling", "Failed to emit scrolling shortcut event");
}

ModeHandlers HotkeyHandlers::mode_handlers() {
    // The callbacks hold a bare `this`, so this object must stay in place for as long as they can
    // be called.
    auto bind = [this](void (HotkeyHandlers::*handler)(const host::Shortcut&, host::KeyState)) {
        return [this, handler](const host::Shortcut& shortcut, host::KeyState state) {
            (this->*handler)(shortcut, state);
        };
    };
    // Matched by position, and all five have one type: a swapped pair would still compile.
    return {bind(&HotkeyHandlers::on_fullscreen_shortcut),
            bind(&HotkeyHandlers::on_monitor_shortcut), bind(&HotkeyHandlers::on_region_shortcut),
            bind(&HotkeyHandlers::on_window_shortcut),
            bind(&HotkeyHandlers::on_scrolling_shortcut)};
}

}  // namespace tarn::shortcuts
