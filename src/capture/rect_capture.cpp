/*
 * Captures any desktop rectangle, or one whole monitor, when pixels may have to come from
 * per-monitor pictures. A rectangle is first tried as one direct copy. Failing that, each monitor
 * it meets is captured, the shared part is cut out in picture pixels, resized to desktop pixels if
 * the two differ, and drawn on a canvas of the rectangle's size. Positions therefore live in three
 * grids: the desktop, the monitor's picture and the canvas.
 */
#include "capture/rect_capture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "capture/native_capture.h"
#include "capture/rgba_ops.h"
#include "capture/triangle_resize.h"

namespace tarn::capture {

namespace {

// Clamps instead of wrapping: a rectangle at x = 2147483000 with width 1000 gets its right edge at
// 2147483647, not at a negative number.
int32_t saturate_i32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

uint32_t saturate_u32(float value) {
    if (!(value > 0.0f)) return 0;  // NaN included
    // Casting a float beyond the target's range is undefined, so large values stop here. The
    // literal itself rounds to 4294967296, and the next smaller float fits the cast.
    if (value >= 4294967295.0f) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

// How much larger the monitor's picture is than its listed size along one axis; never below 1.
float scale_factor(uint32_t picture_length, uint32_t listed_length) {
    // Guards the division. Otherwise a picture 2880 wide for a listed 1920 gives 1.5, while one
    // 960 wide gives 1.0 and not 0.5.
    if (listed_length == 0) return 1.0f;
    return std::max(1.0f, static_cast<float>(picture_length) / static_cast<float>(listed_length));
}

// The source length for a target length, at least 1 and cut short at the picture's edge.
uint32_t source_length(uint32_t target_length, float scale, uint32_t offset, uint32_t limit) {
    const uint32_t wanted =
        std::max<uint32_t>(1, saturate_u32(std::round(static_cast<float>(target_length) * scale)));
    // The room wins over the minimum of 1: an offset at or past the edge gives 0, and the caller
    // skips that monitor. With target 101, scale 1.5, offset 2730 and limit 2880, the wanted 152
    // is cut to 150.
    const uint32_t room = offset < limit ? limit - offset : 0;
    return std::min(wanted, room);
}

}  // namespace

Result<RawCapture> capture_rect(const CaptureContext& context, const platform::ScreenRect& rect) {
    // native_capture_rect makes the same checks, but a failure there only leads to the fall-back.
    // Checked here, an empty or oversized rectangle ends the call, and make_canvas gets a size it
    // can rely on.
    if (rect.width == 0 || rect.height == 0) return fail("Invalid region size");
    if (!platform::rgba_byte_size(rect.width, rect.height)) {
        return fail(fmt::format("Capture area {}x{} is too large", rect.width, rect.height));
    }

    auto native = native_capture_rect(context, rect);
    if (native) return native;
    context.write_line(native_fallback_line("region", native.error()));

    // Taken after the failed copy, so the reported total covers the fall-back alone.
    const auto start = context.clock.now();
    auto monitors = context.screen.monitors();
    if (!monitors) return fail(fmt::format("Failed to get monitors: {}", monitors.error()));
    if (monitors->empty()) return fail("No monitors found");

    platform::RgbaImage canvas = make_canvas(rect.width, rect.height, 0);
    const int32_t rect_right = saturate_i32(int64_t{rect.x} + rect.width);
    const int32_t rect_bottom = saturate_i32(int64_t{rect.y} + rect.height);
    std::vector<std::string> details;

    for (const platform::Monitor& monitor : *monitors) {
        // The shared part in desktop coordinates. A rectangle at x = 1800, 300 wide, over monitors
        // at 0 and 1920, each 1920 wide, gives 1800 to 1920 and 1920 to 2100.
        const int32_t left = std::max(monitor.x, rect.x);
        const int32_t top = std::max(monitor.y, rect.y);
        const int32_t right =
            std::min(saturate_i32(int64_t{monitor.x} + monitor.width), rect_right);
        const int32_t bottom =
            std::min(saturate_i32(int64_t{monitor.y} + monitor.height), rect_bottom);
        // Monitors that merely touch the rectangle's edge are skipped too, and are never captured.
        if (left >= right || top >= bottom) continue;

        const auto capture_start = context.clock.now();
        auto captured = context.windows.capture_monitor(monitor);
        // One failing monitor ends the whole capture, so its part is not passed off as transparent
        // desktop.
        if (!captured) {
            return fail(
                fmt::format("Failed to capture monitor {}: {}", monitor.name, captured.error()));
        }
        const int64_t capture_ms = elapsed_ms(context.clock, capture_start);
        const platform::RgbaImage& picture = captured.value();
        if (!is_well_formed(picture)) {
            return fail(fmt::format("Failed to capture monitor {}: {}", monitor.name,
                                    kMalformedPictureText));
        }

        // Widened before subtracting, since an extent from -2000000000 to 2000000000 does not fit
        // in 32 signed bits.
        const auto iw = static_cast<uint32_t>(int64_t{right} - left);
        const auto ih = static_cast<uint32_t>(int64_t{bottom} - top);
        const float sx = scale_factor(picture.width, monitor.width);
        const float sy = scale_factor(picture.height, monitor.height);
        // The distance from the monitor's own corner, in picture pixels: 120 desktop columns at
        // scale 1.5 start at picture column 180.
        const uint32_t cx =
            saturate_u32(std::round(static_cast<float>(int64_t{left} - monitor.x) * sx));
        const uint32_t cy =
            saturate_u32(std::round(static_cast<float>(int64_t{top} - monitor.y) * sy));
        const uint32_t cw = source_length(iw, sx, cx, picture.width);
        const uint32_t ch = source_length(ih, sy, cy, picture.height);
        // Happens when the picture is smaller than the listed size, because the scale stays at 1:
        // 1000 columns into a picture 960 wide there is nothing to read.
        if (cw == 0 || ch == 0) continue;

        const auto crop_start = context.clock.now();
        const int64_t dst_x = int64_t{left} - rect.x;
        const int64_t dst_y = int64_t{top} - rect.y;
        const bool whole_picture = cx == 0 && cy == 0 && cw == picture.width &&
                                   ch == picture.height && cw == iw && ch == ih;
        // Saves the copy that crop makes, but only where the whole picture is used and already has
        // the target size.
        if (whole_picture) {
            draw_over(canvas, picture, dst_x, dst_y);
        } else {
            // source_length has cut the block to the picture, which crop requires. Cropping before
            // resizing also keeps the work to the pixels that are needed.
            platform::RgbaImage piece = crop(picture, cx, cy, cw, ch);
            if (cw != iw || ch != ih) piece = resize_triangle(piece, iw, ih);
            draw_over(canvas, piece, dst_x, dst_y);
        }
        // Here dst is the desktop position, not the canvas offset used for drawing.
        details.push_back(fmt::format(
            "{} capture={}ms crop_scale={}ms src=({}, {}) {}x{} dst=({}, {}) {}x{}", monitor.name,
            capture_ms, elapsed_ms(context.clock, crop_start), cx, cy, cw, ch, left, top, iw, ih));
    }

    // Each drawn monitor adds one entry, so an empty list means that nothing reached the canvas.
    if (details.empty()) return fail("Region lies outside all monitor bounds");

    context.write_line(fmt::format(
        "[capture/region/raw] origin=({}, {}) size={}x{} monitors_touched={} total={}ms "
        "details=[{}]",
        rect.x, rect.y, rect.width, rect.height, details.size(), elapsed_ms(context.clock, start),
        fmt::join(details, "; ")));
    return RawCapture{std::move(canvas.rgba), rect.width, rect.height, std::nullopt};
}

// Serves the monitor captures after their direct copy failed. The size comes from the picture, so
// a monitor listed as 1440x900 may give 2880x1800.
Result<RawCapture> fallback_capture_monitor(const CaptureContext& context,
                                            const platform::Monitor& monitor) {
    const auto total_start = context.clock.now();
    const auto capture_start = context.clock.now();
    auto captured = context.windows.capture_monitor(monitor);
    if (!captured) return fail(fmt::format("Failed to capture monitor: {}", captured.error()));
    platform::RgbaImage& picture = captured.value();
    if (!is_well_formed(picture)) {
        return fail(fmt::format("Failed to capture monitor: {}", kMalformedPictureText));
    }

    context.write_line(
        fmt::format("[capture/monitor/raw] monitor='{}' capture={}ms total={}ms size={}x{}",
                    monitor.name, elapsed_ms(context.clock, capture_start),
                    elapsed_ms(context.clock, total_start), picture.width, picture.height));
    return RawCapture{std::move(picture.rgba), picture.width, picture.height, std::nullopt};
}

}  // namespace tarn::capture
