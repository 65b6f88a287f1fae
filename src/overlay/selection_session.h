#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/result.h"
#include "host/events.h"
#include "host/windows.h"
#include "overlay/selection_state.h"
#include "platform/screen.h"

namespace tarn::overlay {

using LogLine = std::function<void(const std::string&)>;

// The box around all monitors, in screen pixels.
struct ScreenBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct SessionDeps {
    SelectionState& state;
    host::Windows& windows;
    host::Events& events;
    platform::Screen& screen;
    base::Sleeper& sleeper;
    LogLine err_line;
    // Hides the main window when it is shown, so the frozen pictures do not hold it.
    std::function<void()> prepare_main_window;
    // Writes a region session's per-monitor picture files; absent while region selection is not
    // available.
    std::function<Status(uint64_t session, const std::map<std::string, OverlayMetadata>& plan)>
        write_overlay_bmps;
};

// The session start: leftover overlays gone, a new session number, the monitors' layout, the
// frozen pictures, then one transparent, always-on-top overlay window per monitor and the
// "overlay-screenshot-ready" event. A start while a session runs does nothing.
Status open_region_overlay(const SessionDeps& deps, bool scrolling);

// "start_scrolling_selection": hides the main window, then starts a scrolling session.
Status start_scrolling_selection(const SessionDeps& deps);

// "get_overlay_mode": the session's mode, "region" when none is recorded.
Result<std::string> get_overlay_mode(SelectionState& state);

Result<bool> selector_session_active(SelectionState& state);
// False also when the lock is poisoned.
bool overlays_active(SelectionState& state);
std::optional<std::string> read_selector_mode(SelectionState& state);

// Hides and destroys every overlay window; answers how many there were.
size_t destroy_stale_overlay_windows(host::Windows& windows, const LogLine& err_line);

std::map<std::string, OverlayMetadata> plan_overlay_windows(
    const std::vector<platform::Monitor>& monitors);

void emit_overlay_screenshot_ready(host::Windows& windows, host::Events& events, uint64_t session,
                                   const LogLine& err_line);

}  // namespace tarn::overlay
