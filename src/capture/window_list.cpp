/*
 * Turns the platform's window list into the entries offered for capture and those entries into
 * JSON. Filtering works on a plain vector, apart from the call that fetches the list, and keeps
 * the order it is given.
 */
#include "capture/window_list.h"

#include "base/format.h"

namespace tarn::capture {

namespace {

// Smaller windows are tool tips, splash remnants and the like rather than something to capture.
constexpr uint32_t kMinimumSide = 50;

}  // namespace

Result<std::vector<CapturableWindow>> list_windows(const CaptureContext& context) {
    auto windows = context.windows.windows();
    if (!windows) return fail(fmt::format("Failed to enumerate windows: {}", windows.error()));
    return window_entries(*windows);
}

std::vector<CapturableWindow> window_entries(const std::vector<platform::TopLevelWindow>& windows) {
    std::vector<CapturableWindow> entries;
    for (const auto& window : windows) {
        if (window.minimized || window.title.empty()) continue;
        // Both sides must exceed the limit: 51x51 stays, while 50x400 is dropped.
        if (window.width <= kMinimumSide || window.height <= kMinimumSide) continue;
        entries.push_back(CapturableWindow{window.id, window.title, window.x, window.y,
                                           window.width, window.height, window.minimized});
    }
    return entries;
}

base::Json windows_json(const std::vector<CapturableWindow>& windows) {
    // Starting from an explicit array makes an empty list come out as [] rather than null.
    base::Json list = base::Json::array();
    for (const auto& window : windows) {
        // A fresh value is null and turns into an object at the first key assignment.
        base::Json entry;
        entry["id"] = window.id;
        entry["title"] = window.title;
        entry["x"] = window.x;
        entry["y"] = window.y;
        entry["width"] = window.width;
        entry["height"] = window.height;
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace tarn::capture
