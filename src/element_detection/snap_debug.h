#pragma once

#include <functional>
#include <string>

namespace tarn::element_detection {

// Present in the environment (any value, empty too): the lookups explain themselves.
inline constexpr const char* kSnapDebugVariable = "TARN_SNAP_DEBUG";

// Debug lines of the window and element lookups. `enabled` is asked before every line, so a
// line's text is only built when it is written.
struct SnapDebug {
    std::function<bool()> enabled;
    std::function<void(const std::string&)> write;

    bool on() const { return enabled && enabled(); }
};

// TARN_SNAP_DEBUG looked up at each line; lines to standard error.
SnapDebug stderr_snap_debug();

}  // namespace tarn::element_detection
