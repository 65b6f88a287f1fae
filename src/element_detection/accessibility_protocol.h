#pragma once

// The lines between the program and its accessibility helper: one request per search, one
// answer per request, both JSON objects on a line of their own.

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "element_detection/accessible_elements.h"
#include "element_detection/element_candidate.h"

namespace tarn::element_detection {

struct AccessibilityRequest {
    uint64_t id = 0;
    AccessibleTarget target;
    // Steady-clock nanoseconds (the machine's monotonic clock, the same in both processes)
    // after which nobody waits for the answer.
    int64_t deadline_ns = 0;
    bool debug = false;
};

struct AccessibilityAnswer {
    uint64_t id = 0;
    Result<std::vector<ElementCandidate>> elements{std::vector<ElementCandidate>{}};
};

std::string accessibility_request_line(const AccessibilityRequest& request);
Result<AccessibilityRequest> parse_accessibility_request(const std::string& line);

std::string accessibility_answer_line(const AccessibilityAnswer& answer);
Result<AccessibilityAnswer> parse_accessibility_answer(const std::string& line);

}  // namespace tarn::element_detection
