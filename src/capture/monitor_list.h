#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "capture/capture_context.h"
#include "platform/screen.h"

namespace tarn::capture {

struct MonitorInfo {
    // Position in the monitor list, from 0: the index "capture_monitor" takes.
    uint64_t id = 0;
    std::string name;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool is_primary = false;
};

Result<std::vector<MonitorInfo>> list_monitors(const CaptureContext& context);

std::vector<MonitorInfo> monitor_entries(const std::vector<platform::Monitor>& monitors);

// An array of {"height", "id", "is_primary", "name", "width", "x", "y"} objects in list order.
base::Json monitors_json(const std::vector<MonitorInfo>& monitors);

}  // namespace tarn::capture
