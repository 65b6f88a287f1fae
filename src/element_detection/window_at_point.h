#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "capture/capture_context.h"
#include "capture/window_list.h"
#include "element_detection/snap_debug.h"
#include "platform/window_lookup.h"

namespace tarn::element_detection {

using LogLine = std::function<void(const std::string&)>;

struct WindowAtPointDeps {
    platform::WindowLookup& lookup;
    // The window list of the fall-back.
    const capture::CaptureContext& capture;
    SnapDebug debug;
    // Lines written whatever the debug switch says.
    LogLine err_line;
};

// The entries that hold the point (right and bottom edges outside) and whose title counts.
std::vector<capture::CapturableWindow> windows_at_point(
    const std::vector<capture::CapturableWindow>& entries, int32_t x, int32_t y);

// Titles the fall-back passes over: blank ones, our own windows and the desktop shell's.
bool is_ignored_window_title(const std::string& title);

// {"height", "id", "title", "width", "x", "y"}.
base::Json window_at_point_json(const capture::CapturableWindow& window);

// "get_window_at_point" and "get_scroll_window_at_point": the window under the point as a
// capturable window, through the window manager first and the window list after. Failures:
// "Failed to enumerate windows: {}", "No window found at this position. You may have clicked on
// the desktop or outside all windows." The overlays keep taking pointer input: the lookup
// passes over them by their title, and takes the main window when it lies under the point.
Result<base::Json> get_window_at_point(const WindowAtPointDeps& deps, int32_t x, int32_t y);

}  // namespace tarn::element_detection
