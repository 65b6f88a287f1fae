/*
 * Finds the accessible elements under a screen point and turns them into candidates. The process's
 * windows are narrowed to the one that best fits the target, the search goes down to the innermost
 * element at the point, and the way back up through its parents gives the result. When that chain
 * yields no candidate, the same window is walked from the top instead. Both routes pass each
 * element they take through one filter and drop repeated rectangles. Step limits and the expiry
 * check cut a search short without an error: what was found until then is returned.
 */
#include "element_detection/accessible_elements.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "base/format.h"
#include "element_detection/accessible_kind.h"
#include "element_detection/ascii_text.h"

namespace tarn::element_detection {
namespace {

using platform::AccessibleElement;
using ElementPtr = std::unique_ptr<AccessibleElement>;

// Kept in lower case because the label is lower-cased before the search; a part matches anywhere
// in it, so "Region Selection 2" is skipped too.
constexpr std::array<std::string_view, 3> kSkippedLabelParts = {
    "region selection", "shell handwriting canvas", "click to do"};

// The right and bottom edges are outside: with left 100 and right 200, x = 199 is held and x = 200
// is not. The edges come as 64-bit values so that position plus size cannot overflow.
bool holds_point(int64_t left, int64_t top, int64_t right, int64_t bottom, int32_t x, int32_t y) {
    return left <= x && x < right && top <= y && y < bottom;
}

// The first candidate with a given rectangle stays. In the point chain that is the inner element
// rather than its parent, in the tree walk the parent rather than its child.
void append_unique(std::vector<ElementCandidate>& list, ElementCandidate candidate) {
    if (is_skipped_accessible_label(candidate.label)) return;
    for (const auto& listed : list) {
        if (listed.same_rect(candidate)) return;
    }
    list.push_back(std::move(candidate));
}

// Of the process's windows, the one that holds the point and matches the window's frame best.
ElementPtr matching_window(std::vector<ElementPtr>& windows, const AccessibleTarget& target) {
    ElementPtr best;
    int64_t best_distance = std::numeric_limits<int64_t>::max();
    for (auto& window : windows) {
        auto extents = window->extents();
        if (!extents || extents->width <= 0 || extents->height <= 0) continue;
        const int64_t right = int64_t{extents->x} + extents->width;
        const int64_t bottom = int64_t{extents->y} + extents->height;
        if (!holds_point(extents->x, extents->y, right, bottom, target.x, target.y)) continue;
        // The sum of how far the four edges are off. For a target of (100, 100) to (900, 700), a
        // window at (108, 130) to (892, 692) gives 8 + 30 + 8 + 8 = 54 and a dialog at (300, 300)
        // to (700, 500) gives 800, so the first is taken. On a tie the earlier window stays.
        const int64_t distance = std::abs(int64_t{extents->x} - target.left) +
                                 std::abs(int64_t{extents->y} - target.top) +
                                 std::abs(right - target.right) + std::abs(bottom - target.bottom);
        if (distance < best_distance) {
            best_distance = distance;
            // Leaves a null pointer in the caller's list, so that entry must not be used
            // afterwards.
            best = std::move(window);
        }
    }
    return best;
}

std::string kind_and_name_line(AccessibleElement& element) {
    const std::string name = element.name().value_or("");
    return fmt::format("[snap/windows] global UIA ElementFromPoint -> type='{}' name='{}'",
                       accessible_kind(element.role()), name);
}

std::vector<ElementCandidate> point_chain(ElementPtr deepest, const AccessibleTarget& target,
                                          const SnapDebug& debug, const SearchExpired& expired) {
    if (debug.on()) debug.write(kind_and_name_line(*deepest));
    std::vector<ElementCandidate> chain;
    ElementPtr current = std::move(deepest);
    // The innermost element counts as the first step, so at most 11 ancestors are read. A missing
    // parent ends the climb.
    for (size_t step = 0; step < kMaxPointChain && current && !expired(); ++step) {
        if (auto candidate = accessible_element_candidate(*current, target)) {
            append_unique(chain, std::move(*candidate));
        }
        current = current->parent();
    }
    return chain;
}

std::vector<ElementCandidate> walk(ElementPtr start, const AccessibleTarget& target,
                                   const SnapDebug& debug, const SearchExpired& expired) {
    std::vector<ElementCandidate> found;
    std::vector<std::pair<ElementPtr, uint32_t>> stack;
    stack.emplace_back(std::move(start), 0);
    size_t visited = 0;
    while (!stack.empty() && !expired()) {
        if (visited >= kMaxVisited) {
            if (debug.on()) {
                debug.write(
                    fmt::format("[snap/windows] UIA traversal hit MAX_VISITED={}", kMaxVisited));
            }
            break;
        }
        auto [element, depth] = std::move(stack.back());
        stack.pop_back();
        ++visited;
        // A rejected element is still expanded below: a container without usable extents can have
        // children that hold the point.
        if (auto candidate = accessible_element_candidate(*element, target)) {
            append_unique(found, std::move(*candidate));
        }
        // The start has depth 0. An element at depth 11 still adds its children, and those at
        // depth 12 are examined but not expanded.
        if (depth > kMaxExpandDepth) continue;
        const size_t count = std::min(element->child_count().value_or(0), kMaxChildrenPerElement);
        std::vector<ElementPtr> children;
        for (size_t i = 0; i < count; ++i) {
            auto child = element->child(i);
            // A child that cannot be had ends the list: siblings after it are left out, the ones
            // before it are kept.
            if (!child) break;
            children.push_back(std::move(child));
        }
        // The first child is taken next.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            stack.emplace_back(std::move(*it), depth + 1);
        }
    }
    if (debug.on()) {
        debug.write(fmt::format("[snap/windows] UIA traversal visited {} nodes", visited));
    }
    return found;
}

}  // namespace

bool is_skipped_accessible_label(const std::string& label) {
    const std::string lowered = ascii_lower(label);
    for (std::string_view part : kSkippedLabelParts) {
        if (contains_text(lowered, part)) return true;
    }
    return false;
}

std::optional<ElementCandidate> accessible_element_candidate(platform::AccessibleElement& element,
                                                             const AccessibleTarget& target) {
    auto extents = element.extents();
    if (!extents) return std::nullopt;
    const auto [x, y, width, height] = *extents;
    // Toolkits report -1 or 0 for an element they have not laid out.
    if (width < kMinElementSide || height < kMinElementSide || width > kMaxElementSide ||
        height > kMaxElementSide) {
        return std::nullopt;
    }
    const int64_t right = int64_t{x} + width;
    const int64_t bottom = int64_t{y} + height;
    if (!holds_point(x, y, right, bottom, target.x, target.y)) return std::nullopt;
    // A part outside the window is another window's pixels, or stale extents.
    if (x < target.left || y < target.top || right > target.right || bottom > target.bottom) {
        return std::nullopt;
    }
    const std::string kind = accessible_kind(element.role());
    const std::string name = element.name().value_or("");
    ElementCandidate candidate;
    // A push button named "Save" gets "Save (Button)", one without a name just "Button".
    candidate.label = name.empty() ? kind : fmt::format("{} ({})", name, kind);
    candidate.kind = kind;
    candidate.x = x;
    candidate.y = y;
    candidate.w = static_cast<uint32_t>(width);
    candidate.h = static_cast<uint32_t>(height);
    return candidate;
}

Result<std::vector<ElementCandidate>> accessible_elements_at_point(
    platform::Accessibility& accessibility, const AccessibleTarget& target, const SnapDebug& debug,
    const SearchExpired& expired) {
    auto windows = accessibility.windows_of_process(target.process_id);
    if (!windows) return std::move(windows).take_error();
    ElementPtr window = matching_window(*windows, target);
    if (!window) {
        return fail(fmt::format(
            "Failed to get element from handle: no accessible window of process {} at ({}, {})",
            target.process_id, target.x, target.y));
    }

    // Down from the window, one child at the point at a time, to the innermost element there.
    ElementPtr deepest = window->child_at_point(target.x, target.y);
    if (deepest) {
        // The call above was the first step, so the loop adds at most 63 more.
        for (size_t step = 1; step < kMaxPointDescent && !expired(); ++step) {
            auto inner = deepest->child_at_point(target.x, target.y);
            if (!inner) break;
            deepest = std::move(inner);
        }
        auto chain = point_chain(std::move(deepest), target, debug, expired);
        // Empty when the filter rejected each element on the way up or the search expired before
        // the first.
        if (!chain.empty()) {
            if (debug.on()) {
                debug.write(
                    fmt::format("[snap/windows] UIA point chain found {} elements", chain.size()));
            }
            return chain;
        }
    }
    return walk(std::move(window), target, debug, expired);
}

}  // namespace tarn::element_detection
