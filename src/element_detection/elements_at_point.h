#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "element_detection/element_candidate.h"

namespace tarn::element_detection {

using DetectAtPoint = std::function<Result<std::vector<ElementCandidate>>(int32_t x, int32_t y)>;

struct ElementsAtPointDeps {
    const std::atomic<bool>& hover_detection_paused;
    DetectAtPoint detect;
};

// {"height", "name", "type", "width", "x", "y"} per candidate, in order.
base::Json elements_json(const std::vector<ElementCandidate>& elements);

// "get_elements_at_point": what detection finds at the point; [] while hover detection is paused.
// Fails with detection's own text. The overlays keep taking pointer input throughout: the
// lookups pass over our own windows by their process, and a click made during a search must
// land on the overlay, not on what lies beneath it.
Result<base::Json> get_elements_at_point(const ElementsAtPointDeps& deps, int32_t x, int32_t y);

}  // namespace tarn::element_detection
