#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/result.h"
#include "element_detection/accessible_elements.h"
#include "element_detection/element_candidate.h"
#include "element_detection/snap_debug.h"
#include "platform/child_windows.h"
#include "platform/window_lookup.h"

namespace tarn::element_detection {

// The accessible elements of the window under the point, or why there are none (a late answer
// included).
using AccessibleElementsQuery =
    std::function<Result<std::vector<ElementCandidate>>(const AccessibleTarget& target)>;

struct ElementDetectionDeps {
    platform::WindowLookup& lookup;
    platform::ChildWindows& children;
    AccessibleElementsQuery accessible_elements;
    SnapDebug debug;
};

// A child window that holds the point (right and bottom edges outside), is at least 6 pixels
// each way and is not ignored.
std::optional<ElementCandidate> child_window_candidate(const platform::WindowFacts& window,
                                                       int32_t x, int32_t y);

// Stable by area, smallest first, then adjacent equal rectangles merged into the first.
void sort_and_merge_group(std::vector<ElementCandidate>& group);

// What the user could mean at the point: the top-level window first, then its child windows,
// then its accessible elements, each group smallest first. Fails only when no window counts;
// a window that another window covers at the point comes without children or elements.
Result<std::vector<ElementCandidate>> detect_elements_at_point(const ElementDetectionDeps& deps,
                                                               int32_t x, int32_t y);

}  // namespace tarn::element_detection
