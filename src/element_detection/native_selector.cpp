/*
 * Runs one interactive selection from start to end on the calling thread. The monitors give the
 * virtual screen, the screen is copied, and a state seeded from the pointer supplies the window's
 * first drawing; after that, inputs go into the state and new drawings come out. The state holds
 * its cursor relative to the virtual screen's top left corner, while candidates are asked for in
 * screen pixels, so the area's origin is subtracted or added at each crossing.
 */
#include "element_detection/native_selector.h"

#include <algorithm>
#include <limits>

#include "base/format.h"
#include "element_detection/selector_drawing.h"
#include "element_detection/selector_picture.h"
#include "element_detection/selector_state.h"

namespace tarn::element_detection {

Result<platform::ScreenRect> virtual_screen_bounds(const std::vector<platform::Monitor>& monitors) {
    if (monitors.empty()) return fail("Invalid virtual screen bounds");
    int64_t left = std::numeric_limits<int64_t>::max();
    int64_t top = std::numeric_limits<int64_t>::max();
    int64_t right = std::numeric_limits<int64_t>::min();
    int64_t bottom = std::numeric_limits<int64_t>::min();
    for (const auto& monitor : monitors) {
        left = std::min<int64_t>(left, monitor.x);
        top = std::min<int64_t>(top, monitor.y);
        // Summed in 64 bits, so a far edge cannot wrap before the range check below. Monitors at x
        // -1920 and 0, both 1920 wide, give left -1920, right 1920 and a width of 3840.
        right = std::max<int64_t>(right, int64_t{monitor.x} + monitor.width);
        bottom = std::max<int64_t>(bottom, int64_t{monitor.y} + monitor.height);
    }
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    if (right <= left || bottom <= top || right > kMax || bottom > kMax) {
        return fail("Invalid virtual screen bounds");
    }
    return platform::ScreenRect{static_cast<int32_t>(left), static_cast<int32_t>(top),
                                static_cast<uint32_t>(right - left),
                                static_cast<uint32_t>(bottom - top)};
}

Result<NativeSelection> run_native_selector(const NativeSelectorDeps& deps,
                                            const std::atomic<bool>& stop) {
    auto monitors = deps.screen.monitors();
    if (!monitors) return fail(fmt::format("Failed to get monitors: {}", monitors.error()));
    auto area = virtual_screen_bounds(*monitors);
    if (!area) return std::move(area).take_error();
    // Before the window exists, so the picture never holds it.
    auto frozen = deps.screen.copy_rect(*area);
    if (!frozen) return fail(fmt::format("Failed to freeze the screen: {}", frozen.error()));

    const SelectorDeps selector{deps.candidates, deps.clock, deps.err_line};
    NativeSelectorState state(*area);
    // The window opens with the candidate under the pointer outlined, not with a hint that a
    // click would contradict.
    if (auto cursor = deps.screen.cursor_position()) {
        // A pointer outside the area is pulled to the nearest pixel inside: a width of 1920 allows
        // 0 to 1919.
        state.cursor = {
            std::clamp<int64_t>(int64_t{cursor->x} - area->x, 0, int64_t{area->width} - 1),
            std::clamp<int64_t>(int64_t{cursor->y} - area->y, 0, int64_t{area->height} - 1)};
        state.last_detection_at = deps.clock.now();
        state.last_detection_point = state.cursor;
        state.hovered = deps.candidates.window_at(static_cast<int32_t>(state.cursor.x + area->x),
                                                  static_cast<int32_t>(state.cursor.y + area->y));
        (void)update_selector_hover(state, selector);
    }

    // Declared before the window, so it is destroyed after it. The undimmed copy is kept for the
    // result.
    const platform::RgbaImage dimmed = dim_picture(*frozen);
    auto window = deps.open_window({*area, dimmed, selector_drawing(state), stop});
    if (!window) return std::move(window).take_error();
    // The loop does not read `stop` itself; the window gets it, so a cancel has to arrive through
    // next_input() as an input that ends the state.
    while (state.outcome == SelectorOutcome::open) {
        if (apply_selector_input(state, (*window)->next_input(), selector) &&
            state.outcome == SelectorOutcome::open) {
            (*window)->draw(selector_drawing(state));
        }
    }
    window->reset();
    return NativeSelection{selector_result(state), std::move(*frozen), *area};
}

}  // namespace tarn::element_detection
