#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "element_detection/snap_debug.h"
#include "platform/accessibility.h"

namespace tarn::element_detection {

struct HelperIo {
    // The next request line; nothing once the program's end of the pipe has closed.
    std::function<std::optional<std::string>()> read_line;
    std::function<void(const std::string&)> write_line;
    // Steady-clock nanoseconds.
    std::function<int64_t()> now_ns;
    // Where a request's debug lines go.
    std::function<void(const std::string&)> debug_line;
};

// The accessibility helper's loop: every request answered in turn, a request nobody waits for
// any more answered at once with an error, a search ended at its deadline.
void serve_accessibility_requests(platform::Accessibility& accessibility, const HelperIo& io);

}  // namespace tarn::element_detection
