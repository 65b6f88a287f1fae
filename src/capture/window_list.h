#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "capture/capture_context.h"
#include "platform/screen_windows.h"

namespace tarn::capture {

struct CapturableWindow {
    // The argument of "capture_window".
    uint32_t id = 0;
    std::string title;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // Always false in a listed entry; never written to JSON.
    bool minimized = false;
};

// The windows a user can pick, topmost first.
Result<std::vector<CapturableWindow>> list_windows(const CaptureContext& context);

// Keeps the windows that are not minimized, have a title and are more than 50 pixels wide and
// high.
std::vector<CapturableWindow> window_entries(const std::vector<platform::TopLevelWindow>& windows);

// An array of {"height", "id", "title", "width", "x", "y"} objects in list order.
base::Json windows_json(const std::vector<CapturableWindow>& windows);

}  // namespace tarn::capture
