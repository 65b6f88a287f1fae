#pragma once

#include <cstdint>
#include <string>

namespace tarn::element_detection {

// One window or user-interface element found at a point, in screen pixels.
struct ElementCandidate {
    std::string label;
    // "Window", "ChildWindow" or the element's control type ("Button", "Edit" …).
    std::string kind;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t w = 0;
    uint32_t h = 0;

    uint64_t area() const { return uint64_t{w} * h; }
    bool same_rect(const ElementCandidate& other) const {
        return x == other.x && y == other.y && w == other.w && h == other.h;
    }

    friend bool operator==(const ElementCandidate&, const ElementCandidate&) = default;
};

}  // namespace tarn::element_detection
