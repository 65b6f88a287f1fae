/*
 * Answers a request for part of an overlay's picture: it finds the overlay's size by label, clips
 * the rectangle to it, has the window return just that part and packs the bytes as JSON.
 */
#include "overlay/overlay_region_pixels.h"

#include <algorithm>

#include "base/byte_envelope.h"
#include "base/format.h"

namespace tarn::overlay {

Result<base::Json> get_overlay_region_pixels(SelectionState& state, host::OverlaySurfaces& surfaces,
                                             const std::string& label, const PictureRect& rect) {
    // Copied out so the lock is released before the window is asked.
    OverlayMetadata place;
    {
        auto metadata = state.metadata.lock();
        if (!metadata) return fail(lock_error_text());
        const auto found = (*metadata)->find(label);
        if (found == (*metadata)->end())
            return fail(fmt::format("No overlay metadata available for {}", label));
        place = found->second;
    }
    // The window's picture covers the overlay whole.
    const int64_t left = std::clamp<int64_t>(rect.x, 0, place.width);
    const int64_t top = std::clamp<int64_t>(rect.y, 0, place.height);
    // Both edges are clamped, not the width: x -10 with width 50 gives 0 to 40. A negative width
    // counts as 0 and ends in the empty error, as does a rectangle wholly outside.
    const int64_t right =
        std::clamp<int64_t>(rect.x + std::max<int64_t>(rect.width, 0), 0, place.width);
    const int64_t bottom =
        std::clamp<int64_t>(rect.y + std::max<int64_t>(rect.height, 0), 0, place.height);
    if (right <= left || bottom <= top) return fail("Overlay screenshot crop is empty");

    // Only the rectangle leaves the display: the selection's pixels, not the monitor's.
    auto part = surfaces.read_backdrop_part(
        label, static_cast<uint32_t>(left), static_cast<uint32_t>(top),
        static_cast<uint32_t>(right - left), static_cast<uint32_t>(bottom - top));
    if (!part) return std::move(part).take_error();
    // The JSON promises exactly this size, so a reply of another size or byte count is refused.
    if (part->width != right - left || part->height != bottom - top ||
        part->rgba.size() != size_t{part->width} * part->height * 4) {
        return fail("Failed to rebuild overlay screenshot buffer");
    }
    return base::Json{{"x", left},
                      {"y", top},
                      {"width", right - left},
                      {"height", bottom - top},
                      {"rgba", base::bytes_envelope(part->rgba)}};
}

}  // namespace tarn::overlay
