#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/result.h"
#include "host/events.h"
#include "host/overlay_surfaces.h"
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
    host::OverlaySurfaces& surfaces;
    host::Events& events;
    platform::Screen& screen;
    base::Sleeper& sleeper;
    LogLine err_line;
    // Hides the main window when it is shown, so the frozen pictures do not hold it.
    std::function<void()> prepare_main_window;
    // Shows the main window again after a start that failed.
    std::function<void()> show_main_window;
    // The private folder of the frozen picture files.
    std::function<Result<std::filesystem::path>()> captures_folder;
};

// Escape pressed in overlay `label` before its page reported ready (still loading, or broken):
// no page would hear it, so the window cancels the session itself: "region-cancelled" for the main
// page, every overlay retired, and the main window shown, as the main page may not be up either;
// the cancel tells the main page not to restore the window again.
// False, and nothing done, when a page is there to answer the key or no session runs.
bool cancel_before_page_ready(const SessionDeps& deps, const std::string& label);

// The dim an overlay lays over its frozen picture, "rgba(7, 9, 14, 0.52)": drawn by the window
// itself in the frame that first shows the picture, so the page never draws it; the page shows
// the selected region undimmed above it.
inline constexpr host::WindowSpec::Tint kOverlayDim{7, 9, 14, 133};

// The settings of every overlay window: a page over a picture of its own, placed exactly on its
// monitor out of the window manager's hands, hidden until a session shows it.
host::WindowSpec overlay_window_spec(const std::string& label);

// Creates the hidden overlay window of every monitor ahead of the first session, so a session
// only places and shows them.
void prepare_overlay_windows(const SessionDeps& deps);

// The session start: a new session number reserved together with the duplicate check, the
// monitors' layout, one frozen picture per monitor, then one overlay per monitor placed and shown
// over its picture, the picture files (region mode) and "overlay-screenshot-ready". A start while
// a session runs does nothing; a start that fails leaves no session, overlay or file behind.
Status open_region_overlay(const SessionDeps& deps, bool scrolling);

// "start_region_selection": hides the main window, then starts a region session; shows the main
// window again when the start fails.
Status start_region_selection(const SessionDeps& deps);

// "start_scrolling_selection": the same for a scrolling session.
Status start_scrolling_selection(const SessionDeps& deps);

Result<std::string> get_overlay_mode(SelectionState& state);

Result<bool> selector_session_active(SelectionState& state);
// False also when the lock is poisoned.
bool overlays_active(SelectionState& state);
std::optional<std::string> read_selector_mode(SelectionState& state);

// Hides every overlay window still shown without a session; answers how many there were.
size_t hide_stale_overlay_windows(host::Windows& windows, const LogLine& err_line);

// The box around all monitors; `monitors` holds at least one.
ScreenBox bounding_box(const std::vector<platform::Monitor>& monitors);

std::map<std::string, OverlayMetadata> plan_overlay_windows(
    const std::vector<platform::Monitor>& monitors);

void emit_overlay_screenshot_ready(host::Windows& windows, host::Events& events, uint64_t session,
                                   const LogLine& err_line);

}  // namespace tarn::overlay
