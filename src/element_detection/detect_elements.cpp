/*
 * Lists what can be snapped to at a screen point: the window's own rectangle first, then its child
 * windows, then its accessible elements, the last two groups each sorted from small to large. The
 * window lookup comes first because the rest depends on its root and rectangle. Failing to find a
 * window is the one error passed to the caller; a failed accessibility search is logged and leaves
 * the entries gathered so far. When another window covers the point, the result is the window's
 * rectangle alone.
 */
#include "element_detection/detect_elements.h"

#include <algorithm>
#include <string>

#include "base/format.h"
#include "element_detection/top_level_window.h"

namespace tarn::element_detection {
namespace {

constexpr size_t kChildDescriptionsShown = 8;
constexpr size_t kEntryLinesShown = 6;

// Right and bottom edges are outside, so a rectangle at x = 100 with width 50 holds 149 but not
// 150. The sums are made in 64 bits because x plus width can exceed 32.
bool holds(const platform::ScreenRect& rect, int32_t x, int32_t y) {
    return x >= rect.x && x < int64_t{rect.x} + rect.width && y >= rect.y &&
           y < int64_t{rect.y} + rect.height;
}

// With title "Notes" and class "EditView" the label is "Notes (EditView)"; one alone is used as it
// is, and the fixed word keeps the label from being empty.
std::string child_label(const std::string& title, const std::string& class_name) {
    if (!title.empty() && !class_name.empty()) return fmt::format("{} ({})", title, class_name);
    if (!title.empty()) return title;
    if (!class_name.empty()) return class_name;
    return "ChildWindow";
}

void write_group(const SnapDebug& debug, const std::vector<ElementCandidate>& group,
                 const char* count_line, const char* entry_word) {
    if (!debug.on()) return;
    // The line is a parameter and so is parsed at run time; it must be a valid format string for
    // one number.
    debug.write(fmt::format(fmt::runtime(count_line), group.size()));
    for (size_t i = 0; i < group.size() && i < kEntryLinesShown; ++i) {
        const auto& c = group[i];
        debug.write(
            fmt::format("[snap/windows] {} candidate type='{}' name='{}' rect=({}, {}) "
                        "{}x{} area={}",
                        entry_word, c.kind, c.label, c.x, c.y, c.w, c.h, c.area()));
    }
}

// Another window's pixels at the point: a visible window above the root that holds it and is
// not one of our selection surfaces, which show the screen beneath them. The hit test has
// already said so when it found the window.
bool covered_at_point(const ElementDetectionDeps& deps, const WindowInfo& info, uint32_t root,
                      int32_t x, int32_t y) {
    if (info.from_hit_test) return false;
    auto stacking = deps.lookup.stacking_top_down();
    // Without a stacking order nothing can be shown to cover the target, so the search goes on.
    if (!stacking) return false;
    for (uint32_t window : *stacking) {
        // The list runs from the top down, so once the target is reached the remaining windows lie
        // beneath it and cannot cover it.
        if (window == root || window == info.target_window) return false;
        auto facts = deps.lookup.facts(window);
        if (!facts || !facts->visible || !holds(facts->rect, x, y)) continue;
        if (is_ignored_window(facts->title, facts->class_name)) continue;
        return true;
    }
    return false;
}

std::vector<ElementCandidate> child_window_group(const ElementDetectionDeps& deps,
                                                 const WindowInfo& info, uint32_t root, int32_t x,
                                                 int32_t y) {
    std::vector<ElementCandidate> group;
    // The root is already represented by the caller's first entry. Any other hit window goes in
    // ahead of the enumerated ones, and the stable sort keeps it ahead of those with the same
    // area.
    if (info.hit_window != root) {
        if (auto hit = deps.lookup.facts(info.hit_window)) {
            if (auto candidate = child_window_candidate(*hit, x, y)) {
                group.push_back(std::move(*candidate));
            }
        }
    }
    std::vector<std::string> descriptions;
    std::vector<ElementCandidate> enumerated;
    for (const auto& window : deps.children.descendants(root)) {
        if (!window.visible || !holds(window.rect, x, y)) continue;
        // Described before the filter below, so that the log also shows windows that are too small
        // or ignored.
        descriptions.push_back(fmt::format(
            "child hwnd=HWND(0x{:x}) pid={} class='{}' title='{}' rect=({}, {}) {}x{} ignored={}",
            window.id, window.process_id, window.class_name, window.title, window.rect.x,
            window.rect.y, static_cast<int32_t>(window.rect.width),
            static_cast<int32_t>(window.rect.height),
            is_ignored_window(window.title, window.class_name)));
        auto candidate = child_window_candidate(window, x, y);
        if (!candidate) continue;
        const bool listed = std::any_of(enumerated.begin(), enumerated.end(),
                                        [&](const auto& c) { return c.same_rect(*candidate); });
        if (!listed) enumerated.push_back(std::move(*candidate));
    }
    for (size_t i = 0; i < descriptions.size() && i < kChildDescriptionsShown; ++i) {
        if (deps.debug.on()) deps.debug.write("[snap/windows] " + descriptions[i]);
    }
    for (auto& candidate : enumerated) group.push_back(std::move(candidate));
    if (group.empty()) return group;
    sort_and_merge_group(group);
    write_group(deps.debug, group, "[snap/windows] child-window hit test found {} elements",
                "child");
    return group;
}

}  // namespace

std::optional<ElementCandidate> child_window_candidate(const platform::WindowFacts& window,
                                                       int32_t x, int32_t y) {
    if (window.id == 0 || !holds(window.rect, x, y)) return std::nullopt;
    // A 6x6 window passes and a 5x40 one does not. Unlike for accessible elements, there is no
    // upper limit.
    if (window.rect.width < 6 || window.rect.height < 6) return std::nullopt;
    if (is_ignored_window(window.title, window.class_name)) return std::nullopt;
    return ElementCandidate{child_label(window.title, window.class_name),
                            "ChildWindow",
                            window.rect.x,
                            window.rect.y,
                            window.rect.width,
                            window.rect.height};
}

void sort_and_merge_group(std::vector<ElementCandidate>& group) {
    // Stable, so candidates of equal area keep the order in which they were found, and of
    // neighbours with the same rectangle the first found stays.
    std::stable_sort(group.begin(), group.end(),
                     [](const auto& a, const auto& b) { return a.area() < b.area(); });
    std::vector<ElementCandidate> merged;
    merged.reserve(group.size());
    for (auto& candidate : group) {
        if (!merged.empty() && merged.back().same_rect(candidate)) continue;
        merged.push_back(std::move(candidate));
    }
    group = std::move(merged);
}

Result<std::vector<ElementCandidate>> detect_elements_at_point(const ElementDetectionDeps& deps,
                                                               int32_t x, int32_t y) {
    const SnapDebug& debug = deps.debug;
    if (debug.on()) {
        debug.write(
            fmt::format("[snap/windows] element detection at screen coordinates: ({}, {})", x, y));
    }
    auto found = top_level_window_at_point(deps.lookup, x, y, debug);
    if (!found) return std::move(found).take_error();
    // Refers into found, which therefore has to live to the end of the function.
    const WindowInfo& info = *found;

    int32_t left = info.left, top = info.top, right = info.right, bottom = info.bottom;
    uint32_t root = info.target_window;
    // Without an ancestor the target serves as its own root and keeps its rectangle.
    if (auto ancestor = deps.lookup.root_of(info.target_window); !ancestor) {
        if (debug.on()) {
            debug.write(
                "[snap/windows] GetAncestor returned invalid HWND, using top-level candidate "
                "directly");
        }
    } else if (*ancestor != info.target_window) {
        root = *ancestor;
        if (debug.on()) {
            debug.write(fmt::format(
                "[snap/windows] target root differs from candidate: candidate={} root={}",
                describe_window(deps.lookup, info.target_window),
                describe_window(deps.lookup, root)));
        }
        // The root's rectangle replaces the target's, while title and process id below remain the
        // target's. If the root's facts cannot be read, the target's rectangle stays in use.
        if (auto facts = deps.lookup.facts(root)) {
            left = facts->rect.x;
            top = facts->rect.y;
            right = static_cast<int32_t>(int64_t{facts->rect.x} + facts->rect.width);
            bottom = static_cast<int32_t>(int64_t{facts->rect.y} + facts->rect.height);
        }
    }
    if (debug.on()) {
        debug.write(fmt::format(
            "[snap/windows] selected target: pid={} class='{}' title='{}' rect=({}, {}) {}x{}",
            info.process_id, info.class_name, info.title, left, top,
            static_cast<int32_t>(int64_t{right} - left),
            static_cast<int32_t>(int64_t{bottom} - top)));
    }

    std::vector<ElementCandidate> result;
    // Added before the other searches, so a successful call returns at least this entry.
    result.push_back({info.title.empty() ? "Window" : info.title, "Window", left, top,
                      static_cast<uint32_t>(int64_t{right} - left),
                      static_cast<uint32_t>(int64_t{bottom} - top)});

    // Child windows and elements at this point would be hidden behind the covering window, so
    // neither is looked up.
    if (covered_at_point(deps, info, root, x, y)) {
        if (debug.on()) {
            debug.write(
                "[snap/windows] another window covers the target at the point: no child windows "
                "or elements");
        }
    } else {
        for (auto& child : child_window_group(deps, info, root, x, y)) {
            result.push_back(std::move(child));
        }
        // An unset search becomes an ordinary failure and shares the branch below. The braces fill
        // AccessibleTarget by position, with the rectangle settled above rather than the one in
        // info.
        auto accessible =
            deps.accessible_elements
                ? deps.accessible_elements({info.process_id, left, top, right, bottom, x, y})
                : Result<std::vector<ElementCandidate>>(fail("accessibility is not available"));
        if (!accessible) {
            if (debug.on()) {
                debug.write(fmt::format(
                    "[snap/windows] UI Automation failed: {}, falling back to window only",
                    accessible.error()));
            }
        } else {
            // Each group is sorted by itself, so a large child window still comes before a small
            // element. A rectangle found in both groups stays in the list twice.
            sort_and_merge_group(*accessible);
            write_group(debug, *accessible, "[snap/windows] UI Automation found {} elements",
                        "UIA");
            for (auto& element : *accessible) result.push_back(std::move(element));
        }
    }
    if (debug.on()) {
        debug.write(fmt::format("[snap/windows] returning {} total elements", result.size()));
    }
    return result;
}

}  // namespace tarn::element_detection
