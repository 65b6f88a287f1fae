#pragma once

#include <cstdint>
#include <optional>

#include "element_detection/selector_candidate.h"

namespace tarn::element_detection {

// What the native selector can snap to at a screen point.
class SelectorCandidates {
  public:
    virtual ~SelectorCandidates() = default;
    // The top-level window under the point.
    virtual std::optional<SelectorCandidate> window_at(int32_t x, int32_t y) = 0;
    // The one element to snap to at the point; the virtual screen's size weighs the choice.
    // The slower lookup: the selector asks it at most every 80 ms.
    virtual std::optional<SelectorCandidate> best_element_at(int32_t x, int32_t y,
                                                             int64_t screen_width,
                                                             int64_t screen_height) = 0;
};

}  // namespace tarn::element_detection
