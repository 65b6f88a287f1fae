/*
 * Answers one query for a screen point as JSON: the pause flag is read first, then the injected
 * detection runs, and its candidates become an array in the order they came.
 */
#include "element_detection/elements_at_point.h"

namespace tarn::element_detection {

base::Json elements_json(const std::vector<ElementCandidate>& elements) {
    base::Json list = base::Json::array();
    for (const auto& e : elements) {
        list.push_back(base::Json{{"height", e.h},
                                  {"name", e.label},
                                  {"type", e.kind},
                                  {"width", e.w},
                                  {"x", e.x},
                                  {"y", e.y}});
    }
    return list;
}

Result<base::Json> get_elements_at_point(const ElementsAtPointDeps& deps, int32_t x, int32_t y) {
    // Read once per call, so a pause set while detection runs does not empty this answer.
    if (deps.hover_detection_paused.load()) return base::Json::array();
    auto detected = deps.detect(x, y);
    if (!detected) return std::move(detected).take_error();
    return elements_json(*detected);
}

}  // namespace tarn::element_detection
