#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "element_detection/element_candidate.h"
#include "element_detection/snap_debug.h"
#include "platform/accessibility.h"

namespace tarn::element_detection {

// The bounds on one search: accessibility calls cross to other processes, and the hover loop
// searches on every pointer move.
inline constexpr size_t kMaxPointChain = 12;
inline constexpr size_t kMaxVisited = 600;
inline constexpr uint32_t kMaxExpandDepth = 11;
inline constexpr size_t kMaxChildrenPerElement = 128;
// Steps down from the window to the element under the point; a tree that answers a child of
// itself would otherwise never end.
inline constexpr size_t kMaxPointDescent = 64;
inline constexpr int32_t kMinElementSide = 6;
inline constexpr int32_t kMaxElementSide = 9999;

// The top-level window under the point whose elements are searched.
struct AccessibleTarget {
    uint32_t process_id = 0;
    // The window's rectangle with its frame, screen pixels; right and bottom outside.
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// True once the caller no longer waits for the answer; the search then ends early.
using SearchExpired = std::function<bool()>;

// An element's candidate: its extents hold the point, are 6 to 9999 pixels each way and lie
// within its window. Name and role are read only then.
std::optional<ElementCandidate> accessible_element_candidate(platform::AccessibleElement& element,
                                                             const AccessibleTarget& target);

// Our own overlays, and input surfaces of the shell.
bool is_skipped_accessible_label(const std::string& label);

// The window's accessible elements that hold the point, in the order found: the element under
// the point and its ancestors, or, when they give none, a bounded walk of the window's tree.
// Failures: "Failed to get element from handle: {}" when no accessible window of the process
// lies under the point, or the bus's own error text.
Result<std::vector<ElementCandidate>> accessible_elements_at_point(
    platform::Accessibility& accessibility, const AccessibleTarget& target, const SnapDebug& debug,
    const SearchExpired& expired);

}  // namespace tarn::element_detection
