/*
 * Captures the whole desktop, first as one copy of the rectangle that encloses all monitors. When
 * that copy fails, the monitors are listed again and captured one at a time. A single monitor then
 * gives its picture as it is, while several are stacked from top to bottom on one canvas, with a
 * page rectangle for each. The stacked result does not follow the desktop's layout, so the pages
 * are what tells a reader where each monitor's picture lies.
 */
#include "capture/fullscreen_capture.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <utility>

#include "base/format.h"
#include "capture/native_capture.h"
#include "capture/rgba_ops.h"

namespace tarn::capture {

namespace {

// Needs at least one monitor, because the gap sum subtracts one from the picture count and would
// wrap around at zero; the caller turns an empty list away. One failed or malformed picture ends
// the whole capture, so a result holds every monitor in the list.
Result<RawCapture> capture_stacked(const CaptureContext& context,
                                   std::vector<platform::Monitor> monitors,
                                   std::chrono::steady_clock::time_point start) {
    const auto ordered = order_monitors_for_stacking(std::move(monitors));
    // Taken before the capture loop, so the composite time in the log line includes the monitor
    // captures as well as the drawing.
    const auto composite_start = context.clock.now();

    std::vector<platform::RgbaImage> pictures;
    std::vector<std::string> details;
    for (const platform::Monitor& monitor : ordered) {
        const auto capture_start = context.clock.now();
        auto captured = context.windows.capture_monitor(monitor);
        if (!captured) return fail(fmt::format("Failed to capture monitor: {}", captured.error()));
        if (!is_well_formed(*captured)) {
            return fail(fmt::format("Failed to capture monitor: {}", kMalformedPictureText));
        }
        details.push_back(fmt::format("{}:{}x{} capture={}ms", monitor.name, captured->width,
                                      captured->height, elapsed_ms(context.clock, capture_start)));
        pictures.push_back(std::move(captured).value());
    }

    // Pictures of 1920x1080 and 1280x1024 give a canvas 1920 wide and 2104 plus one gap high. The
    // sums are 64-bit so that the size check below sees them before they are narrowed.
    uint64_t canvas_width = 0;
    uint64_t canvas_height = uint64_t{kStackingGap} * (pictures.size() - 1);
    for (const auto& picture : pictures) {
        canvas_width = std::max<uint64_t>(canvas_width, picture.width);
        canvas_height += picture.height;
    }
    if (canvas_width == 0 || canvas_height == 0) {
        return fail("Failed to determine multi-monitor canvas size");
    }
    if (!platform::rgba_byte_size(canvas_width, canvas_height)) {
        return fail(fmt::format("Capture area {}x{} is too large", canvas_width, canvas_height));
    }

    const auto width = static_cast<uint32_t>(canvas_width);
    const auto height = static_cast<uint32_t>(canvas_height);
    // The canvas shows through in the gaps and to the right of narrower pictures.
    platform::RgbaImage canvas = make_canvas(width, height, 255);
    std::vector<CapturePage> pages;
    uint32_t y = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
        draw_over(canvas, pictures[i], 0, y);
        pages.push_back(CapturePage{0, y, pictures[i].width, pictures[i].height});
        y += pictures[i].height;
        // No gap follows the last picture, which matches the height summed above: y ends at the
        // canvas height.
        if (i + 1 < pictures.size()) y += kStackingGap;
    }

    context.write_line(fmt::format(
        "[capture/fullscreen/raw] monitors={} layout=stacked_pages composite={}ms total={}ms "
        "canvas={}x{} gap={} details=[{}]",
        ordered.size(), elapsed_ms(context.clock, composite_start),
        elapsed_ms(context.clock, start), width, height, kStackingGap, fmt::join(details, "; ")));
    return RawCapture{std::move(canvas.rgba), width, height, std::move(pages)};
}

}  // namespace

// The primary monitor comes first, since false sorts before true; the rest follow by y, then x,
// then name. With the primary at x 0 and others at x -1920 and 1920, all at y 0, the order is 0,
// -1920, 1920.
std::vector<platform::Monitor> order_monitors_for_stacking(
    std::vector<platform::Monitor> monitors) {
    std::stable_sort(monitors.begin(), monitors.end(),
                     [](const platform::Monitor& a, const platform::Monitor& b) {
                         // std::string compares as unsigned bytes, a prefix first.
                         return std::forward_as_tuple(!a.is_primary, a.y, a.x, a.name) <
                                std::forward_as_tuple(!b.is_primary, b.y, b.x, b.name);
                     });
    return monitors;
}

Result<RawCapture> capture_fullscreen(const CaptureContext& context) {
    auto monitors = context.screen.monitors();
    if (!monitors) return fail(fmt::format("Failed to enumerate monitors: {}", monitors.error()));
    if (monitors->empty()) return fail("No monitors found");

    // Each edge starts at the opposite extreme, so the first monitor replaces all four. Monitors
    // at x -1920 and 0, both 1920 wide, give left -1920, right 1920 and a width of 3840.
    int64_t left = std::numeric_limits<int64_t>::max();
    int64_t top = std::numeric_limits<int64_t>::max();
    int64_t right = std::numeric_limits<int64_t>::min();
    int64_t bottom = std::numeric_limits<int64_t>::min();
    for (const auto& monitor : *monitors) {
        left = std::min<int64_t>(left, monitor.x);
        top = std::min<int64_t>(top, monitor.y);
        right = std::max<int64_t>(right, int64_t{monitor.x} + monitor.width);
        bottom = std::max<int64_t>(bottom, int64_t{monitor.y} + monitor.height);
    }
    const int64_t width = right - left;
    const int64_t height = bottom - top;
    // Keeps the narrowing casts below from cutting off a size.
    if (width <= 0 || height <= 0 || width > std::numeric_limits<uint32_t>::max() ||
        height > std::numeric_limits<uint32_t>::max()) {
        return fail("Invalid region size");
    }

    const platform::ScreenRect desktop{static_cast<int32_t>(left), static_cast<int32_t>(top),
                                       static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    auto native = native_capture_rect(context, desktop);
    if (native) return native;
    context.write_line(native_fallback_line("fullscreen", native.error()));

    // Set after the failed copy, so the total in the log line covers the fallback alone.
    const auto start = context.clock.now();
    monitors = context.screen.monitors();
    if (!monitors) return fail(fmt::format("Failed to enumerate monitors: {}", monitors.error()));
    // Checked again because the list is new; both front() below and the stacking depend on it.
    if (monitors->empty()) return fail("No monitors found");

    if (monitors->size() == 1) {
        const auto capture_start = context.clock.now();
        auto captured = context.windows.capture_monitor(monitors->front());
        if (!captured) return fail(fmt::format("Failed to capture screen: {}", captured.error()));
        platform::RgbaImage& picture = captured.value();
        if (!is_well_formed(picture)) {
            return fail(fmt::format("Failed to capture screen: {}", kMalformedPictureText));
        }
        context.write_line(fmt::format(
            "[capture/fullscreen/raw] single_monitor_capture={}ms total={}ms size={}x{}",
            elapsed_ms(context.clock, capture_start), elapsed_ms(context.clock, start),
            picture.width, picture.height));
        return RawCapture{std::move(picture.rgba), picture.width, picture.height, std::nullopt};
    }
    return capture_stacked(context, std::move(monitors).value(), start);
}

}  // namespace tarn::capture
