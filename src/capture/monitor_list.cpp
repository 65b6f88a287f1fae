/*
 * Turns the platform's monitor list into numbered entries, and those into JSON. An id is a
 * position and no lasting name, so it holds only while the list stays the same.
 */
#include "capture/monitor_list.h"

#include "base/format.h"

namespace tarn::capture {

Result<std::vector<MonitorInfo>> list_monitors(const CaptureContext& context) {
    auto monitors = context.screen.monitors();
    if (!monitors) return fail(fmt::format("Failed to get monitors: {}", monitors.error()));
    // An empty list is no failure here: it becomes an empty vector, unlike in the cursor capture,
    // which refuses it.
    return monitor_entries(*monitors);
}

std::vector<MonitorInfo> monitor_entries(const std::vector<platform::Monitor>& monitors) {
    std::vector<MonitorInfo> entries;
    entries.reserve(monitors.size());
    // The id must match the platform's order, so nothing may be sorted or left out here: two
    // monitors get the ids 0 and 1.
    for (size_t i = 0; i < monitors.size(); ++i) {
        const auto& monitor = monitors[i];
        entries.push_back(MonitorInfo{i, monitor.name, monitor.x, monitor.y, monitor.width,
                                      monitor.height, monitor.is_primary});
    }
    return entries;
}

base::Json monitors_json(const std::vector<MonitorInfo>& monitors) {
    base::Json list = base::Json::array();
    for (const auto& monitor : monitors) {
        base::Json entry;
        entry["id"] = monitor.id;
        entry["name"] = monitor.name;
        entry["x"] = monitor.x;
        entry["y"] = monitor.y;
        entry["width"] = monitor.width;
        entry["height"] = monitor.height;
        entry["is_primary"] = monitor.is_primary;
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace tarn::capture
