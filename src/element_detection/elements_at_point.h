#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"
#include "element_detection/element_candidate.h"
#include "host/windows.h"

namespace tarn::element_detection {

using DetectAtPoint = std::function<Result<std::vector<ElementCandidate>>(int32_t x, int32_t y)>;

struct ElementsAtPointDeps {
    host::Windows& windows;
    base::Sleeper& sleeper;
    const std::atomic<bool>& hover_detection_paused;
    DetectAtPoint detect;
    // Lines written whatever the debug switch says.
    std::function<void(const std::string&)> err_line;
};

// {"height", "name", "type", "width", "x", "y"} per candidate, in order.
base::Json elements_json(const std::vector<ElementCandidate>& elements);

// "get_elements_at_point": what detection finds at the point, with the overlays letting pointer
// input through for the length of the query; [] while hover detection is paused. Fails with
// detection's own text.
Result<base::Json> get_elements_at_point(const ElementsAtPointDeps& deps, int32_t x, int32_t y);

}  // namespace tarn::element_detection
