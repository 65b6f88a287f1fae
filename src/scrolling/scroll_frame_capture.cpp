#include "scrolling/scroll_frame_capture.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/format.h"

namespace tarn::scrolling {
namespace {

// The monitor with the largest intersection; the later one on equal areas.
std::optional<platform::Monitor> monitor_showing_most(
    const std::vector<platform::Monitor>& monitors, int32_t x, int32_t y, uint32_t width,
    uint32_t height) {
    std::optional<platform::Monitor> chosen;
    int64_t chosen_area = 0;
    // 64-bit sums: a monitor or rectangle at the far end of the coordinate range must not wrap.
    const int64_t right = int64_t{x} + width;
    const int64_t bottom = int64_t{y} + height;
    for (const platform::Monitor& monitor : monitors) {
        const int64_t left = std::max<int64_t>(monitor.x, x);
        const int64_t top = std::max<int64_t>(monitor.y, y);
        const int64_t inner_right = std::min<int64_t>(int64_t{monitor.x} + monitor.width, right);
        const int64_t inner_bottom = std::min<int64_t>(int64_t{monitor.y} + monitor.height, bottom);
        if (inner_right - left <= 0 || inner_bottom - top <= 0) continue;
        const int64_t area = (inner_right - left) * (inner_bottom - top);
        if (area >= chosen_area) {
            chosen = monitor;
            chosen_area = area;
        }
    }
    return chosen;
}

// A small negative offset is clamped to the monitor's edge; a larger one is refused.
Result<int64_t> settle_offset(int64_t offset, char axis, ScrollLog& log) {
    if (offset >= 0) return offset;
    if (offset <= -20) {
        return fail(
            fmt::format("Capture region too far outside monitor bounds: rel_{}={}", axis, offset));
    }
    log.debug_line(fmt::format("Warning: Clamping negative {} coordinate {} to 0", axis, offset));
    return int64_t{0};
}

}  // namespace

Result<Frame> capture_scroll_frame(platform::Screen& screen, int32_t x, int32_t y, uint32_t width,
                                   uint32_t height, ScrollLog& log) {
    auto monitors = screen.monitors();
    if (!monitors) return fail(fmt::format("Failed to get monitors: {}", monitors.error()));
    const auto monitor = monitor_showing_most(*monitors, x, y, width, height);
    if (!monitor) return fail("Region doesn't overlap with any monitor");
    // X11 monitors are listed in the pixels of their pictures: the scale is always 1.
    log.debug_line(fmt::format("Monitor info: {}x{} at ({}, {}), scale: {}", monitor->width,
                               monitor->height, monitor->x, monitor->y, 1));

    auto picture = screen.copy_rect({monitor->x, monitor->y, monitor->width, monitor->height});
    if (!picture) return fail(fmt::format("Failed to capture monitor: {}", picture.error()));
    const uint32_t img_width = picture->width;
    const uint32_t img_height = picture->height;
    log.debug_line(fmt::format("Captured image size: {}x{} (requested region: {}x{})", img_width,
                               img_height, width, height));

    auto rel_x = settle_offset(int64_t{x} - monitor->x, 'x', log);
    if (!rel_x) return std::move(rel_x).take_error();
    auto rel_y = settle_offset(int64_t{y} - monitor->y, 'y', log);
    if (!rel_y) return std::move(rel_y).take_error();
    if (*rel_x >= img_width || *rel_y >= img_height) {
        return fail(fmt::format(
            "Capture coordinates out of bounds: rel_x={}, rel_y={}, img_width={}, img_height={}",
            *rel_x, *rel_y, img_width, img_height));
    }

    Frame frame;
    frame.width = static_cast<uint32_t>(std::min<int64_t>(img_width - *rel_x, width));
    frame.height = static_cast<uint32_t>(std::min<int64_t>(img_height - *rel_y, height));
    frame.rgba.resize(size_t{frame.width} * frame.height * 4);
    const size_t source_stride = size_t{img_width} * 4;
    const size_t row_bytes = size_t{frame.width} * 4;
    const uint8_t* source = picture->rgba.data() + static_cast<size_t>(*rel_y) * source_stride +
                            static_cast<size_t>(*rel_x) * 4;
    for (uint32_t row = 0; row < frame.height; ++row) {
        std::memcpy(frame.rgba.data() + row * row_bytes, source + row * source_stride, row_bytes);
    }
    return frame;
}

}  // namespace tarn::scrolling
