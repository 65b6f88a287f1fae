#include "overlay/overlay_region_pixels.h"

#include <algorithm>
#include <cstring>

#include "base/byte_envelope.h"
#include "base/format.h"

namespace tarn::overlay {

Result<base::Json> get_overlay_region_pixels(SelectionState& state,
                                             host::OverlaySurfaces& surfaces,
                                             const std::string& label, const PictureRect& rect) {
    {
        auto metadata = state.metadata.lock();
        if (!metadata) return fail(lock_error_text());
        if (!(*metadata)->contains(label))
            return fail(fmt::format("No overlay metadata available for {}", label));
    }
    auto picture = surfaces.read_backdrop(label);
    if (!picture) return std::move(picture).take_error();
    if (picture->rgba.size() < size_t{picture->width} * picture->height * 4)
        return fail("Failed to rebuild overlay screenshot buffer");
    const int64_t left = std::clamp<int64_t>(rect.x, 0, picture->width);
    const int64_t top = std::clamp<int64_t>(rect.y, 0, picture->height);
    const int64_t right = std::clamp<int64_t>(rect.x + std::max<int64_t>(rect.width, 0), 0,
                                              picture->width);
    const int64_t bottom = std::clamp<int64_t>(rect.y + std::max<int64_t>(rect.height, 0), 0,
                                               picture->height);
    if (right <= left || bottom <= top) return fail("Overlay screenshot crop is empty");

    const size_t row_bytes = static_cast<size_t>(right - left) * 4;
    std::vector<uint8_t> rows(row_bytes * static_cast<size_t>(bottom - top));
    for (int64_t y = top; y < bottom; ++y) {
        std::memcpy(rows.data() + static_cast<size_t>(y - top) * row_bytes,
                    picture->rgba.data() +
                        (static_cast<size_t>(y) * picture->width + static_cast<size_t>(left)) * 4,
                    row_bytes);
    }
    return base::Json{{"x", left},
                      {"y", top},
                      {"width", right - left},
                      {"height", bottom - top},
                      {"rgba", base::bytes_envelope(rows)}};
}

}  // namespace tarn::overlay
