#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "element_detection/snap_debug.h"
#include "platform/window_lookup.h"

namespace tarn::element_detection {

// The facts about one window under a point.
struct WindowInfo {
    std::string title;
    std::string class_name;
    // The window the hit test found; the target's own id when the enumeration found it.
    uint32_t hit_window = 0;
    // The window that title, class, rectangle and process describe.
    uint32_t target_window = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    uint32_t process_id = 0;
    // The desktop, a panel or a dock.
    bool shell = false;
    // The hit test found it, so it is what the screen shows at the point.
    bool from_hit_test = false;

    uint32_t width() const { return static_cast<uint32_t>(int64_t{right} - left); }
    uint32_t height() const { return static_cast<uint32_t>(int64_t{bottom} - top); }
};

// Windows that are never a target: our own selection surfaces and the shell's machinery.
bool is_ignored_window(const std::string& title, const std::string& class_name);

std::optional<WindowInfo> read_window_info(platform::WindowLookup& lookup, uint32_t window);

// One line for debug output: "hwnd=HWND(0x…) pid=… class='…' title='…'".
std::string describe_window(platform::WindowLookup& lookup, uint32_t window);

// The window under the point that is neither one of our selection surfaces nor the shell's: the
// hit window, else its top-level window, else the topmost visible window holding the point. Our
// main window and dialogs are targets like any other window. Failure:
// "No non-overlay top-level window found under cursor at ({}, {})".
Result<WindowInfo> top_level_window_at_point(platform::WindowLookup& lookup, int32_t x, int32_t y,
                                             const SnapDebug& debug);

}  // namespace tarn::element_detection
