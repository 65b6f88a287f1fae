/*
 * Cuts a requested rectangle down to what the monitors show and takes one picture of it.
 * capture_scroll_frame asks the screen for its monitors at each call, passes them through
 * scroll_frame_rect, copies the resulting rectangle and checks the picture's size before moving
 * its pixels into a Frame. A failure on the way ends the call with an error text instead of a
 * partial frame.
 */
#include "scrolling/scroll_frame_capture.h"

#include <algorithm>

#include "base/format.h"

namespace tarn::scrolling {

Result<platform::ScreenRect> scroll_frame_rect(const std::vector<platform::Monitor>& monitors,
                                               int32_t x, int32_t y, uint32_t width,
                                               uint32_t height) {
    // 64-bit sums: a monitor or rectangle at the far end of the coordinate range must not wrap.
    const int64_t right = int64_t{x} + width;
    const int64_t bottom = int64_t{y} + height;
    bool touched = false;
    int64_t left = 0, top = 0, inner_right = 0, inner_bottom = 0;
    for (const platform::Monitor& monitor : monitors) {
        const int64_t l = std::max<int64_t>(monitor.x, x);
        const int64_t t = std::max<int64_t>(monitor.y, y);
        const int64_t r = std::min<int64_t>(int64_t{monitor.x} + monitor.width, right);
        const int64_t b = std::min<int64_t>(int64_t{monitor.y} + monitor.height, bottom);
        // A monitor that shares only an edge with the rectangle does not count as touched, and a
        // rectangle of zero width or height touches none.
        if (r - l <= 0 || b - t <= 0) continue;
        if (!touched) {
            left = l, top = t, inner_right = r, inner_bottom = b;
            touched = true;
            continue;
        }
        // The result is the box around all the pieces. Monitors spanning 0 to 1920 and 1920 to
        // 3840 cut a rectangle from 1800 to 2100 into 1800 to 1920 and 1920 to 2100, joined again
        // as 1800 to 2100.
        left = std::min(left, l), top = std::min(top, t);
        inner_right = std::max(inner_right, r), inner_bottom = std::max(inner_bottom, b);
    }
    if (!touched) return fail("Region doesn't overlap with any monitor");
    // The casts lose nothing: left and top are each one of the 32-bit inputs, and the box is never
    // larger than the requested width and height.
    return platform::ScreenRect{static_cast<int32_t>(left), static_cast<int32_t>(top),
                                static_cast<uint32_t>(inner_right - left),
                                static_cast<uint32_t>(inner_bottom - top)};
}

Result<Frame> capture_scroll_frame(platform::Screen& screen, int32_t x, int32_t y, uint32_t width,
                                   uint32_t height, ScrollLog& log) {
    auto monitors = screen.monitors();
    if (!monitors) return fail(fmt::format("Failed to get monitors: {}", monitors.error()));
    auto rect = scroll_frame_rect(*monitors, x, y, width, height);
    if (!rect) return std::move(rect).take_error();
    log.debug_line(fmt::format("Frame rectangle: {}x{} at ({}, {}) (requested {}x{} at ({}, {}))",
                               rect->width, rect->height, rect->x, rect->y, width, height, x, y));

    auto picture = screen.copy_rect(*rect);
    if (!picture) return fail(fmt::format("Failed to capture screen: {}", picture.error()));
    // The pixels must be four bytes each with no padding between rows. The size_t operand makes
    // the product wider than 32 bits where size_t is.
    if (picture->width != rect->width || picture->height != rect->height ||
        picture->rgba.size() != size_t{rect->width} * rect->height * 4) {
        return fail(fmt::format("Failed to capture screen: a {}x{} picture for a {}x{} rectangle",
                                picture->width, picture->height, rect->width, rect->height));
    }
    return Frame{picture->width, picture->height, std::move(picture->rgba)};
}

}  // namespace tarn::scrolling
