#pragma once

#include "element_detection/selector_state.h"
#include "platform/selector_window.h"

namespace tarn::element_detection {

inline constexpr const char* kSelectorHint =
    "Hover to snap or drag to capture region  Esc to cancel";
// Labels stand this far above the outline's top edge.
inline constexpr int64_t kLabelRise = 28;
inline constexpr int64_t kHintInset = 24;

// What the window shows for the state: the drag rectangle and its size while dragging, else
// the hovered candidate's outline and label, else the hint. Window pixels.
platform::SelectorDrawing selector_drawing(const NativeSelectorState& state);

}  // namespace tarn::element_detection
