#include "scrolling/fixed_bands.h"

#include <cstring>

namespace tarn::scrolling {

FixedBands detect_fixed_bands(const Frame& previous, const Frame& current) {
    FixedBands bands;
    if (previous.width != current.width || previous.height != current.height) return bands;
    const size_t stride = size_t{current.width} * 4;
    const auto same_row = [&](uint32_t y) {
        return std::memcmp(previous.rgba.data() + y * stride, current.rgba.data() + y * stride,
                           stride) == 0;
    };
    const uint32_t h = current.height;
    while (bands.top < h && same_row(bands.top)) ++bands.top;
    while (bands.top + bands.bottom < h && same_row(h - 1 - bands.bottom)) ++bands.bottom;
    return bands;
}

}  // namespace tarn::scrolling
