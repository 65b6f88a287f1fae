/*
 * Answers which window or elements lie under a point, for the pages and for the native selector.
 * An element search combines the X11 window lookup with an accessibility query to the helper
 * process; clicks and hovers have separate timeouts for that query. The searches share one lookup
 * and one accessibility client.
 */
#include "wiring/element_detection_wiring.h"

#include "app/app_commands.h"
#include "app/tray_menu.h"
#include "element_detection/detect_elements.h"
#include "element_detection/snap_debug.h"

namespace tarn::wiring {

// The helper's path is the program's with the file name replaced: /opt/tarn/tarn gives
// /opt/tarn/tarn-accessibility-helper, and a bare name gives a relative path. selection_state in
// the initialisers is the parameter, as the member of that name is set last.
ElementDetectionWiring::ElementDetectionWiring(CaptureWiring& capture,
                                               overlay::SelectionState& selection_state,
                                               const std::filesystem::path& program)
    : window_at_point_deps{window_lookup, capture.context, element_detection::stderr_snap_debug(),
                           app::write_stderr_line},
      accessibility_helper(program.parent_path() / "tarn-accessibility-helper"),
      accessibility(accessibility_helper),
      click_elements_deps{selection_state.hover_detection_paused,
                          detect_with_timeout(element_detection::kClickAccessibilityTimeout)},
      hover_elements_deps{selection_state.hover_detection_paused,
                          detect_with_timeout(element_detection::kHoverAccessibilityTimeout)},
      selector_candidates(window_lookup,
                          detect_with_timeout(element_detection::kClickAccessibilityTimeout),
                          element_detection::stderr_snap_debug()),
      selection_state(selection_state) {}

element_detection::DetectAtPoint ElementDetectionWiring::detect_with_timeout(
    std::chrono::milliseconds timeout) {
    // Captures this, so the returned function must not outlive the object. The timeout is fixed
    // when the function is made, while the dependencies are put together at each call.
    return [this, timeout](int32_t x, int32_t y) {
        const auto debug = element_detection::stderr_snap_debug();
        const element_detection::ElementDetectionDeps detection{
            window_lookup, window_lookup,
            [this, timeout, debug](const element_detection::AccessibleTarget& target) {
                return accessibility.elements_at_point(target, timeout, debug.on());
            },
            debug};
        return element_detection::detect_elements_at_point(detection, x, y);
    };
}

void ElementDetectionWiring::add_to(app::CommandBodies& bodies) {
    // Both window commands share this handler; a failed lookup replies with its error.
    const auto window_at_point =
        app::with_point_log([this](const app::ScreenPoint& p) -> app::Reply {
            auto window = element_detection::get_window_at_point(window_at_point_deps, p.x, p.y);
            if (!window) return std::move(window).take_error();
            return window->dump();
        });
    bodies.get_window_at_point = window_at_point;
    bodies.get_scroll_window_at_point = window_at_point;
    bodies.get_elements_at_point = [this](const app::ScreenPoint& p, bool hover) -> app::Reply {
        // The pages ask where the pointer rests; the hover thread then leaves it to them.
        if (hover) selection_state.pages_ask_on_hover = true;
        // Both sets of dependencies are given the same paused flag, so hover only selects the
        // timeout.
        auto elements = element_detection::get_elements_at_point(
            hover ? hover_elements_deps : click_elements_deps, p.x, p.y);
        if (!elements) return std::move(elements).take_error();
        return elements->dump();
    };
}

}  // namespace tarn::wiring
