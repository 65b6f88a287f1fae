#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "base/clock.h"
#include "platform/screen.h"
#include "platform/screen_windows.h"

namespace tarn::capture {

// Writes one diagnostic line (without its line break).
using LineWriter = std::function<void(const std::string& line)>;

// Standard error, one whole line per call so lines of concurrent captures do not interleave.
void write_stderr_line(const std::string& line);

// What every capture path works with; the capture functions keep no state of their own.
struct CaptureContext {
    platform::Screen& screen;
    platform::WindowSystem& windows;
    base::Clock& clock;
    LineWriter write_line = write_stderr_line;
};

// Whole milliseconds since `start`, truncated, as every timing line reports them.
inline int64_t elapsed_ms(base::Clock& clock, std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
}

// The line a capture path writes when the rectangle copy failed and it turns to the
// per-monitor pictures instead. `kind` is region, monitor, fullscreen or cursor-monitor.
std::string native_fallback_line(const std::string& kind, const std::string& native_error);

}  // namespace tarn::capture
