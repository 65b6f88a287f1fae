#pragma once

// The ranking of detected candidates for the native region selector: the score that prefers
// elements of about 3.5 % of the virtual screen, the tie priority that settles candidates sharing
// a rectangle, and the best element at a point.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "element_detection/element_candidate.h"
#include "element_detection/selector_candidate.h"

namespace tarn::element_detection {

// The lower-cased class name of the child window in which a web-view framework hosts its page.
// Never empty: an empty needle would be found in every label.
class WebHostNeedle {
  public:
    // WebKitGTK's web view widget.
    static WebHostNeedle standard();
    // Fails with "The web-host class name must not be empty" for a blank name.
    static Result<WebHostNeedle> from_class_name(const std::string& class_name);

    const std::string& text() const { return text_; }

  private:
    explicit WebHostNeedle(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// Lower is better. `screen_area` is the virtual screen's area, at least 1.
double element_candidate_score(const SelectorCandidate& candidate, double screen_area);

// Lower wins: top-level windows and described elements first, web-content hosts last.
int32_t candidate_tie_priority(const SelectorCandidate& candidate, const WebHostNeedle& needle);

// max(width, 1) × max(height, 1).
double virtual_screen_area(int32_t width, int32_t height);

// Equal rectangles merged by tie priority, the rest sorted by score (stable), and a tiny winner
// traded for a moderately larger container that encloses it. None when nothing is left.
std::optional<SelectorCandidate> best_candidate(std::vector<SelectorCandidate> candidates,
                                                int32_t virtual_width, int32_t virtual_height,
                                                const WebHostNeedle& needle);

using DetectElements = std::function<Result<std::vector<ElementCandidate>>(int32_t x, int32_t y)>;

// The element to snap to at the point: detection, the skip list, then `best_candidate`. None
// when detection fails or nothing survives.
std::optional<SelectorCandidate> best_element_at_point(const DetectElements& detect, int32_t x,
                                                       int32_t y, int32_t virtual_width,
                                                       int32_t virtual_height,
                                                       const WebHostNeedle& needle);

}  // namespace tarn::element_detection
