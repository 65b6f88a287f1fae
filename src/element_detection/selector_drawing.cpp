/*
 * Maps a selector state to the one drawing that shows it, without changing the state. A drag wins
 * over a hovered candidate, and the hint appears only when there is neither.
 */
#include "element_detection/selector_drawing.h"

#include <algorithm>
#include <cstdlib>

#include "base/format.h"

namespace tarn::element_detection {
namespace {

// Above the outline; a label that would stand off the screen's top or left edge stands at it.
void place_label(platform::SelectorDrawing& drawing, std::string text, int64_t left, int64_t top) {
    drawing.text = std::move(text);
    drawing.text_x = std::max<int64_t>(left, 0);
    // With the outline's top at 10, the label would stand at -18 and is put at 0 instead.
    drawing.text_y = std::max<int64_t>(top - kLabelRise, 0);
}

}  // namespace

platform::SelectorDrawing selector_drawing(const NativeSelectorState& state) {
    platform::SelectorDrawing drawing;
    if (state.dragging) {
        // A drag may run in any direction: from (300, 200) to (100, 250) gives left 100, top 200
        // and 200 x 50. Without movement the size is 0 x 0.
        const int64_t left = std::min(state.drag_start.x, state.cursor.x);
        const int64_t top = std::min(state.drag_start.y, state.cursor.y);
        const int64_t width = std::abs(state.cursor.x - state.drag_start.x);
        const int64_t height = std::abs(state.cursor.y - state.drag_start.y);
        drawing.outline = platform::SelectorRect{left, top, width, height};
        place_label(drawing, fmt::format("{} x {}", width, height), left, top);
        return drawing;
    }
    if (!state.hovered) {
        drawing.text = kSelectorHint;
        drawing.text_x = kHintInset;
        drawing.text_y = kHintInset;
        return drawing;
    }
    const SelectorCandidate& hovered = *state.hovered;
    // Candidates are in screen pixels: x -1900 on a virtual screen starting at -1920 is drawn at
    // 20. The outline may go negative; only its label is held at the edge.
    const int64_t left = int64_t{hovered.x} - state.virtual_screen.x;
    const int64_t top = int64_t{hovered.y} - state.virtual_screen.y;
    drawing.outline = platform::SelectorRect{left, top, hovered.w, hovered.h};
    place_label(drawing, hovered.label, left, top);
    return drawing;
}

}  // namespace tarn::element_detection
