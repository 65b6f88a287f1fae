#include "scrolling/still_strip.h"

#include <algorithm>
#include <cstring>

namespace tarn::scrolling {
namespace {

// A frame no wider than this many reaches is all content: a strip would be most of it.
constexpr uint32_t kLeastReachesWide = 6;
// Rows that must change alone at the edge before they say a strip is there.
constexpr uint32_t kLeastRowsChangedAlone = 2;

bool has_reach(const Frame& frame) {
    return frame.width >= kStillStripReach * kLeastReachesWide;
}

const uint8_t* pixel(const Frame& frame, uint32_t x, uint32_t y) {
    return frame.rgba.data() + (size_t{y} * frame.width + x) * 4;
}

}  // namespace

uint32_t strip_changed_alone(const Frame& previous, const Frame& current) {
    if (previous.width != current.width || previous.height != current.height) return 0;
    if (!has_reach(current)) return 0;
    const uint32_t w = current.width;
    const uint32_t reach_first = w - kStillStripReach;
    const size_t stride = size_t{w} * 4;
    uint32_t first = w;
    uint32_t rows = 0;
    for (uint32_t y = 0; y < current.height; ++y) {
        const uint8_t* a = previous.rgba.data() + y * stride;
        const uint8_t* b = current.rgba.data() + y * stride;
        // Rows that differ left of the reach say nothing here.
        if (std::memcmp(a, b, size_t{reach_first} * 4) != 0) continue;
        uint32_t x = reach_first;
        while (x < w && std::memcmp(a + size_t{x} * 4, b + size_t{x} * 4, 4) == 0) ++x;
        if (x == w) continue;
        first = std::min(first, x);
        ++rows;
    }
    return rows >= kLeastRowsChangedAlone ? w - first : 0;
}

uint32_t strip_left_behind(const Frame& previous, const Frame& current, uint32_t top, uint32_t end,
                           uint32_t shift) {
    if (previous.width != current.width || previous.height != current.height) return 0;
    if (!has_reach(current) || end > current.height || top + shift >= end) return 0;
    const uint32_t w = current.width;
    for (uint32_t x = w - kStillStripReach; x < w; ++x) {
        for (uint32_t y = top; y + shift < end; ++y) {
            if (std::memcmp(pixel(current, x, y), pixel(previous, x, y + shift), 4) != 0) {
                return w - x;
            }
        }
    }
    return 0;
}

Frame with_strip_blanked(Frame frame, uint32_t strip) {
    strip = std::min(strip, frame.width);
    if (strip == 0) return frame;
    for (uint32_t y = 0; y < frame.height; ++y) {
        uint8_t* row = frame.rgba.data() + (size_t{y} * frame.width + frame.width - strip) * 4;
        std::memset(row, 0, size_t{strip} * 4);
    }
    return frame;
}

}  // namespace tarn::scrolling
