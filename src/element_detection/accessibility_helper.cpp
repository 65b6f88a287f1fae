/*
 * Answers search requests one after another until the input ends. Each line that parses gets one
 * answer line with the same id, in the order of arrival, and the client relies on that order to
 * tell which requests are settled.
 */
#include "element_detection/accessibility_helper.h"

#include "element_detection/accessibility_protocol.h"
#include "element_detection/accessible_elements.h"

namespace tarn::element_detection {

void serve_accessibility_requests(platform::Accessibility& accessibility, const HelperIo& io) {
    while (auto line = io.read_line()) {
        auto request = parse_accessibility_request(*line);
        // Without an id nobody can wait for the answer.
        if (!request) continue;
        AccessibilityAnswer answer;
        answer.id = request->id;
        const int64_t deadline = request->deadline_ns;
        const auto expired = [&] { return io.now_ns() >= deadline; };
        // Checked before searching, so requests that piled up behind a slow one are worked off
        // quickly.
        if (expired()) {
            answer.elements = fail("nobody waits for the answer any more");
        } else {
            const bool debug_on = request->debug;
            const SnapDebug debug{[debug_on] { return debug_on; }, io.debug_line};
            // The search gets the same expired check, so it can stop once the deadline is reached.
            answer.elements =
                accessible_elements_at_point(accessibility, request->target, debug, expired);
        }
        io.write_line(accessibility_answer_line(answer));
    }
}

}  // namespace tarn::element_detection
