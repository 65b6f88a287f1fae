/*
 * Wraps another window lookup and filters its answers by owning process. Windows of the hidden
 * process turn into the ordinary answers for "nothing there", while failures of the wrapped lookup
 * pass through unchanged.
 */
#include "element_detection/other_process_windows.h"

#include <algorithm>

namespace tarn::element_detection {

// A window whose facts cannot be read counts as not hidden and stays in the answers.
bool OtherProcessWindows::hidden(uint32_t window) {
    auto facts = lookup_.facts(window);
    return facts && facts->process_id == hidden_process_;
}

Result<std::optional<uint32_t>> OtherProcessWindows::window_at(int32_t x, int32_t y) {
    auto hit = lookup_.window_at(x, y);
    if (!hit || !*hit) return hit;
    // A hit on one of ours hides what lies beneath; the stacking order finds that instead.
    if (hidden(**hit)) return std::optional<uint32_t>{};
    // A child window can belong to another process than its top-level window, so the root is
    // checked as well; an unknown root leaves the hit standing.
    if (auto root = lookup_.root_of(**hit); root && hidden(*root)) {
        return std::optional<uint32_t>{};
    }
    return hit;
}

std::optional<uint32_t> OtherProcessWindows::root_of(uint32_t window) {
    auto root = lookup_.root_of(window);
    // Only the root's process decides here; the window asked about is not checked itself.
    if (root && hidden(*root)) return std::nullopt;
    return root;
}

std::optional<platform::WindowFacts> OtherProcessWindows::facts(uint32_t window) {
    auto facts = lookup_.facts(window);
    if (facts && facts->process_id == hidden_process_) return std::nullopt;
    return facts;
}

Result<std::vector<uint32_t>> OtherProcessWindows::stacking_top_down() {
    auto stacking = lookup_.stacking_top_down();
    if (!stacking) return stacking;
    // erase_if keeps the order of what remains, so the list still runs from top to bottom.
    std::erase_if(*stacking, [this](uint32_t window) { return hidden(window); });
    return stacking;
}

std::optional<platform::ScreenRect> OtherProcessWindows::client_rect(uint32_t window) {
    if (hidden(window)) return std::nullopt;
    return lookup_.client_rect(window);
}

Result<std::optional<uint32_t>> OtherProcessWindows::focused_window() {
    auto focused = lookup_.focused_window();
    if (focused && *focused && hidden(**focused)) return std::optional<uint32_t>{};
    return focused;
}

}  // namespace tarn::element_detection
