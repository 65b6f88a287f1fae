/*
 * Intersects each monitor's place with the selected rectangle in desktop coordinates, then shifts
 * the overlap into picture coordinates for the cut and canvas coordinates for the drawing.
 * Monitors are drawn in list order. A missing or malformed picture fails the whole call, even when
 * its monitor lies outside the rectangle.
 */
#include "capture/frozen_region.h"

#include <algorithm>

#include "base/format.h"
#include "capture/rgba_ops.h"
#include "capture/triangle_resize.h"

namespace tarn::capture {

Result<RawCapture> compose_frozen_region(const std::vector<FrozenMonitor>& monitors,
                                         const platform::ScreenRect& rect) {
    if (rect.width == 0 || rect.height == 0) return fail("Invalid region size");
    if (!platform::rgba_byte_size(rect.width, rect.height)) {
        return fail(fmt::format("Capture area {}x{} is too large", rect.width, rect.height));
    }
    platform::RgbaImage canvas = make_canvas(rect.width, rect.height, 0);
    // Added in 64 bits, since a position near the 32-bit limit plus a width could overflow.
    const int64_t rect_right = int64_t{rect.x} + rect.width;
    const int64_t rect_bottom = int64_t{rect.y} + rect.height;
    bool touched = false;
    for (const FrozenMonitor& monitor : monitors) {
        if (!monitor.picture || !is_well_formed(*monitor.picture)) {
            return fail(fmt::format("Frozen picture of the monitor at ({}, {}): {}",
                                    monitor.place.x, monitor.place.y, kMalformedPictureText));
        }
        const platform::ScreenRect& place = monitor.place;
        // A monitor at x 1920, 1920 wide, and a rectangle at x 1800, 300 wide, give left 1920 and
        // right 2100: 180 columns, cut from picture column 0 and drawn at canvas column 120.
        const int64_t left = std::max<int64_t>(place.x, rect.x);
        const int64_t top = std::max<int64_t>(place.y, rect.y);
        const int64_t right = std::min<int64_t>(int64_t{place.x} + place.width, rect_right);
        const int64_t bottom = std::min<int64_t>(int64_t{place.y} + place.height, rect_bottom);
        if (left >= right || top >= bottom) continue;
        touched = true;

        const platform::RgbaImage* picture = monitor.picture.get();
        // Declared outside the branch because picture may point to it until the cut is made.
        platform::RgbaImage scaled;
        if (picture->width != place.width || picture->height != place.height) {
            scaled = resize_triangle(*picture, place.width, place.height);
            picture = &scaled;
        }
        const platform::RgbaImage piece = crop(
            *picture, static_cast<uint32_t>(left - place.x), static_cast<uint32_t>(top - place.y),
            static_cast<uint32_t>(right - left), static_cast<uint32_t>(bottom - top));
        draw_over(canvas, piece, left - rect.x, top - rect.y);
    }
    if (!touched) return fail("Region lies outside all monitor bounds");
    return RawCapture{std::move(canvas.rgba), rect.width, rect.height, std::nullopt};
}

}  // namespace tarn::capture
