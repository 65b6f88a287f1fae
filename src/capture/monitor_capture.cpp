/*
 * Picks one monitor, by cursor or by list index, and returns its picture. Both ways refuse a
 * monitor with a zero side and try the rectangle copy over its bounds first; when that fails they
 * write a fall-back line and take the whole-monitor picture. They differ in the fall-back: the
 * index way lists the monitors again, the cursor way keeps the monitor it chose.
 */
#include "capture/monitor_capture.h"

#include <algorithm>
#include <vector>

#include "base/format.h"
#include "capture/native_capture.h"
#include "capture/rect_capture.h"

namespace tarn::capture {

namespace {

// The sums are made in 64 bits because a signed position plus an unsigned size can pass 32 bits.
// With x = -1920 and width 1920, columns -1920 to -1 are inside and 0 is not.
bool contains(const platform::Monitor& monitor, const platform::ScreenPoint& point) {
    // Half-open: the right and bottom edges belong to the neighbouring monitor.
    return monitor.x <= point.x && point.x < int64_t{monitor.x} + monitor.width &&
           monitor.y <= point.y && point.y < int64_t{monitor.y} + monitor.height;
}

// The result refers into `monitors`, so the list must outlive it. The list must not be empty
// either, since front() is the last resort; the caller checks that first.
const platform::Monitor& monitor_under_cursor(const CaptureContext& context,
                                              const std::vector<platform::Monitor>& monitors) {
    if (auto cursor = context.screen.cursor_position()) {
        for (const auto& monitor : monitors) {
            if (contains(monitor, *cursor)) return monitor;
        }
    }
    auto primary = std::find_if(monitors.begin(), monitors.end(),
                                [](const platform::Monitor& m) { return m.is_primary; });
    return primary != monitors.end() ? *primary : monitors.front();
}

platform::ScreenRect rect_of(const platform::Monitor& monitor) {
    return {monitor.x, monitor.y, monitor.width, monitor.height};
}

}  // namespace

Result<RawCapture> capture_cursor_monitor(const CaptureContext& context) {
    auto monitors = context.screen.monitors();
    if (!monitors) return fail(fmt::format("Failed to get monitors: {}", monitors.error()));
    if (monitors->empty()) return fail("No monitors found");

    const platform::Monitor& monitor = monitor_under_cursor(context, *monitors);
    if (monitor.width == 0 || monitor.height == 0) return fail("Invalid region size");

    auto native = native_capture_rect(context, rect_of(monitor));
    if (native) return native;
    context.write_line(native_fallback_line("cursor-monitor", native.error()));
    return fallback_capture_monitor(context, monitor);
}

Result<RawCapture> capture_monitor_image(const CaptureContext& context, uint64_t index) {
    auto monitors = context.screen.monitors();
    if (!monitors) return fail(fmt::format("Failed to get monitors: {}", monitors.error()));
    // An empty list ends here too, since index 0 is not below a size of 0.
    if (index >= monitors->size()) return fail(fmt::format("Monitor {} not found", index));

    const platform::Monitor& monitor = (*monitors)[index];
    if (monitor.width == 0 || monitor.height == 0) return fail("Invalid region size");

    auto native = native_capture_rect(context, rect_of(monitor));
    if (native) return native;
    context.write_line(native_fallback_line("monitor", native.error()));

    // Listed again: the fall-back may run after the monitor layout changed.
    auto relisted = context.screen.monitors();
    if (!relisted) return fail(fmt::format("Failed to get monitors: {}", relisted.error()));
    // The new list may be shorter, so passing the first check proves nothing here.
    if (index >= relisted->size()) return fail(fmt::format("Monitor {} not found", index));
    return fallback_capture_monitor(context, (*relisted)[index]);
}

}  // namespace tarn::capture
