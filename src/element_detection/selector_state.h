#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/clock.h"
#include "element_detection/selector_candidates.h"
#include "platform/screen.h"
#include "platform/selector_window.h"

namespace tarn::element_detection {

// A release this far from its press on both axes (or nearer) is a click; farther, a drag.
inline constexpr int64_t kClickSlop = 6;
// A drag thinner than this on either side selects nothing.
inline constexpr int64_t kMinDragSide = 3;
// The element lookup runs at most this often, and only once the pointer has moved more than
// kDetectionMove pixels on an axis since the last one.
inline constexpr std::chrono::milliseconds kDetectionInterval{80};
inline constexpr int64_t kDetectionMove = 5;

struct WindowPoint {
    int64_t x = 0;
    int64_t y = 0;
};

enum class SelectorOutcome {
    open,
    // A click or a drag chose something.
    chosen,
    cancelled,
};

// One selector window's state: what is outlined, the drag, and how it ended. Positions are
// window pixels; candidates and the drag rectangle are screen pixels.
struct NativeSelectorState {
    explicit NativeSelectorState(const platform::ScreenRect& screen) : virtual_screen(screen) {}

    std::optional<SelectorCandidate> hovered;
    std::optional<SelectorCandidate> detail;
    std::optional<std::chrono::steady_clock::time_point> last_detection_at;
    WindowPoint cursor;
    bool dragging = false;
    WindowPoint drag_start;
    std::optional<WindowPoint> last_detection_point;
    platform::ScreenRect virtual_screen;
    SelectorOutcome outcome = SelectorOutcome::open;
    // What a click or a drag chose.
    std::optional<SelectorCandidate> chosen;
};

struct SelectorDeps {
    SelectorCandidates& candidates;
    base::Clock& clock;
    // "[selector/cursor] …" lines.
    std::function<void(const std::string&)> err_line;
};

// Recomputes what is outlined for the current cursor; true when the window must be drawn again.
bool update_selector_hover(NativeSelectorState& state, const SelectorDeps& deps);

// Takes one input; true when the window must be drawn again. Inputs after the end are ignored.
// Only a click or a drag chooses: Escape, and any other end of the window, cancel.
bool apply_selector_input(NativeSelectorState& state, const platform::SelectorInput& input,
                          const SelectorDeps& deps);

// The chosen candidate, or nothing when the selection was cancelled or is still open.
std::optional<SelectorCandidate> selector_result(const NativeSelectorState& state);

}  // namespace tarn::element_detection
