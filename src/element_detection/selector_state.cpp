/*
 * Turns pointer input into one selection: a window or element taken by a click, or a rectangle
 * drawn by a drag. Input enters through apply_selector_input, which clamps the position to the
 * window, then refreshes the outline through update_selector_hover or, on a release, settles the
 * result in commit. Everything is kept in one NativeSelectorState, whose outcome leaves open once
 * and then blocks further input; selector_result reads the choice afterwards.
 */
#include "element_detection/selector_state.h"

#include <algorithm>
#include <cstdlib>

#include "base/format.h"

namespace tarn::element_detection {
namespace {

using platform::SelectorInput;

struct ScreenPoint64 {
    int64_t x = 0;
    int64_t y = 0;
};

// Pointer positions outside the window (a grabbed pointer may report them) count as its edge.
WindowPoint clamp_to_window(const NativeSelectorState& state, int64_t x, int64_t y) {
    // The last valid pixel is the size minus one: at width 1920, x = 2500 becomes 1919 and x = -5
    // becomes 0. For a width of 0 the bound is max(-1, 0) = 0, which keeps the upper limit from
    // falling below the lower one, as std::clamp requires.
    const int64_t right = std::max<int64_t>(int64_t{state.virtual_screen.width} - 1, 0);
    const int64_t bottom = std::max<int64_t>(int64_t{state.virtual_screen.height} - 1, 0);
    return {std::clamp<int64_t>(x, 0, right), std::clamp<int64_t>(y, 0, bottom)};
}

// A window point inside the virtual screen, which lies in 32-bit screen coordinates.
ScreenPoint64 to_screen(const NativeSelectorState& state, const WindowPoint& point) {
    // The virtual screen may start left of or above zero: with its x at -1920, window x = 10 is
    // screen x = -1910.
    return {point.x + state.virtual_screen.x, point.y + state.virtual_screen.y};
}

bool contains(const SelectorCandidate& candidate, const ScreenPoint64& p) {
    // Right and bottom edges are outside: x = 100 with w = 50 holds 100 to 149. Adding in 64 bits
    // keeps an edge beyond the 32-bit range from wrapping.
    return candidate.x <= p.x && p.x < int64_t{candidate.x} + candidate.w && candidate.y <= p.y &&
           p.y < int64_t{candidate.y} + candidate.h;
}

// Decides whether the outline would look different. The kind is not compared, so a change in it
// alone causes no redraw.
bool same_candidate(const SelectorCandidate& a, const SelectorCandidate& b) {
    return a.source == b.source && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h &&
           a.label == b.label && a.window_id == b.window_id;
}

std::optional<SelectorCandidate> best_element(const NativeSelectorState& state,
                                              const SelectorDeps& deps, const ScreenPoint64& p) {
    return deps.candidates.best_element_at(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y),
                                           state.virtual_screen.width, state.virtual_screen.height);
}

void commit(NativeSelectorState& state, const WindowPoint& release, const SelectorDeps& deps) {
    state.cursor = release;
    state.dragging = false;
    const int64_t dx = release.x - state.drag_start.x;
    const int64_t dy = release.y - state.drag_start.y;
    // Going past the slop on one axis is enough for a drag: (7, 0) is a drag, (6, 6) still a
    // click.
    if (std::abs(dx) > kClickSlop || std::abs(dy) > kClickSlop) {
        const int64_t width = std::abs(dx);
        const int64_t height = std::abs(dy);
        // A drag of 40 by 2 is past the slop but too thin, so it ends the selection with nothing
        // chosen.
        if (width < kMinDragSide || height < kMinDragSide) {
            state.outcome = SelectorOutcome::cancelled;
            return;
        }
        // The smaller coordinate on each axis is the top left corner, whichever way the drag went.
        const ScreenPoint64 corner = to_screen(state, {std::min(release.x, state.drag_start.x),
                                                       std::min(release.y, state.drag_start.y)});
        SelectorCandidate dragged;
        dragged.kind = "DragRegion";
        dragged.label = fmt::format("{} x {}", width, height);
        dragged.x = static_cast<int32_t>(corner.x);
        dragged.y = static_cast<int32_t>(corner.y);
        dragged.w = static_cast<uint32_t>(width);
        dragged.h = static_cast<uint32_t>(height);
        dragged.source = CandidateSource::DragRegion;
        state.chosen = std::move(dragged);
        state.outcome = SelectorOutcome::chosen;
        return;
    }
    // A click: a fresh look at the release point first, then what was outlined.
    const ScreenPoint64 p = to_screen(state, release);
    // This lookup ignores the hover's time and distance limits, so the click gets an answer for
    // its own point even if the last detection is older.
    std::optional<SelectorCandidate> clicked = best_element(state, deps, p);
    // The outline dates from before the press, because moves during a drag do not refresh it.
    if (!clicked) clicked = state.hovered;
    if (!clicked) {
        clicked = deps.candidates.window_at(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y));
    }
    if (!clicked) {
        state.outcome = SelectorOutcome::cancelled;
        return;
    }
    state.hovered = clicked;
    state.chosen = std::move(clicked);
    state.outcome = SelectorOutcome::chosen;
}

}  // namespace

bool update_selector_hover(NativeSelectorState& state, const SelectorDeps& deps) {
    const ScreenPoint64 p = to_screen(state, state.cursor);
    std::optional<SelectorCandidate> window =
        deps.candidates.window_at(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y));

    const auto now = deps.clock.now();
    // Both limits must be met, and either passes when there was no detection before. A move of 10
    // pixels after 50 ms does nothing yet, but the stored point stays, so the next call after 80
    // ms still sees the distance.
    const bool interval_passed =
        !state.last_detection_at || now - *state.last_detection_at >= kDetectionInterval;
    const bool moved_away =
        !state.last_detection_point ||
        std::abs(state.cursor.x - state.last_detection_point->x) > kDetectionMove ||
        std::abs(state.cursor.y - state.last_detection_point->y) > kDetectionMove;
    if (interval_passed && moved_away) {
        state.last_detection_at = now;
        state.last_detection_point = state.cursor;
        // An empty answer is stored too, so an element that is no longer found stops being
        // outlined.
        state.detail = best_element(state, deps, p);
    }

    // The last element found stays outlined between detections while the pointer is inside it;
    // once outside, the window under the pointer takes over at once.
    std::optional<SelectorCandidate> next =
        state.detail && contains(*state.detail, p) ? state.detail : std::move(window);
    if (!next && !state.hovered) return false;
    if (!next) {
        state.hovered.reset();
        return true;
    }
    // Returning here keeps small moves within one target from writing a line and redrawing each
    // time.
    if (state.hovered && same_candidate(*state.hovered, *next)) return false;
    if (deps.err_line) {
        deps.err_line(fmt::format("[selector/cursor] kind={} rect=({}, {}) {}x{} label='{}'",
                                  candidate_source_name(next->source), next->x, next->y, next->w,
                                  next->h, next->label));
    }
    state.hovered = std::move(next);
    return true;
}

bool apply_selector_input(NativeSelectorState& state, const SelectorInput& input,
                          const SelectorDeps& deps) {
    if (state.outcome != SelectorOutcome::open) return false;
    const WindowPoint at = clamp_to_window(state, input.x, input.y);
    switch (input.kind) {
        case SelectorInput::Kind::pointer_moved:
            state.cursor = at;
            // The drag rectangle follows the cursor, so a redraw is needed even though the
            // outlined target stays as it was.
            if (state.dragging) return true;
            return update_selector_hover(state, deps);
        case SelectorInput::Kind::left_pressed:
            state.dragging = true;
            state.drag_start = at;
            state.cursor = at;
            return true;
        case SelectorInput::Kind::left_released:
            // A release without a press seen by this selector must not choose anything, as
            // drag_start would be meaningless.
            if (!state.dragging) return false;
            commit(state, at, deps);
            return true;
        case SelectorInput::Kind::escape:
        case SelectorInput::Kind::closed:
            state.dragging = false;
            state.outcome = SelectorOutcome::cancelled;
            return true;
    }
    return false;
}

std::optional<SelectorCandidate> selector_result(const NativeSelectorState& state) {
    if (state.outcome != SelectorOutcome::chosen) return std::nullopt;
    return state.chosen;
}

}  // namespace tarn::element_detection
