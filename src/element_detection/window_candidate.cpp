/*
 * Supplies the candidates that the selector outlines. window_candidate_at_point converts the
 * top-level window under a point into a SelectorCandidate with a label, and DetectedCandidates
 * offers it beside the element lookup, which works only when a detector was given. Finding nothing
 * is an empty result on both paths, never an error.
 */
#include "element_detection/window_candidate.h"

#include <algorithm>
#include <limits>

#include "base/format.h"
#include "base/utf8.h"
#include "element_detection/top_level_window.h"

namespace tarn::element_detection {
namespace {

// Negative sizes become 0 and large ones stop at the 32-bit maximum: 5000000000 gives 2147483647
// instead of wrapping.
int32_t to_i32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

std::optional<SelectorCandidate> window_candidate_at_point(platform::WindowLookup& lookup,
                                                           int32_t x, int32_t y,
                                                           const SnapDebug& debug) {
    auto window = top_level_window_at_point(lookup, x, y, debug);
    if (!window) return std::nullopt;
    // The class name is used only for a title with no characters at all. A title of blanks is
    // trimmed to nothing and becomes "Selection".
    std::string text =
        base::trim_unicode_whitespace(window->title.empty() ? window->class_name : window->title);
    if (text.empty()) text = "Selection";
    // An inverted rectangle gives 0 here, where an unsigned result would be a huge size. A window
    // from 100 to 900 is 800 wide.
    const int64_t width = std::max<int64_t>(int64_t{window->right} - window->left, 0);
    const int64_t height = std::max<int64_t>(int64_t{window->bottom} - window->top, 0);
    SelectorCandidate candidate;
    candidate.kind = "Window";
    candidate.label = fmt::format("{}  {} x {}", text, width, height);
    candidate.window_id = window->target_window;
    candidate.x = window->left;
    candidate.y = window->top;
    candidate.w = static_cast<uint32_t>(width);
    candidate.h = static_cast<uint32_t>(height);
    candidate.source = CandidateSource::Window;
    // The skip test takes the finished candidate, so it must come after all fields are set.
    if (is_skipped_selector_candidate(candidate)) return std::nullopt;
    return candidate;
}

std::optional<SelectorCandidate> DetectedCandidates::window_at(int32_t x, int32_t y) {
    return window_candidate_at_point(lookup_, x, y, debug_);
}

std::optional<SelectorCandidate> DetectedCandidates::best_element_at(int32_t x, int32_t y,
                                                                     int64_t screen_width,
                                                                     int64_t screen_height) {
    // Without a detector the selector still works, on windows alone.
    if (!detect_) return std::nullopt;
    return best_element_at_point(detect_, x, y, to_i32(screen_width), to_i32(screen_height),
                                 WebHostNeedle::standard());
}

}  // namespace tarn::element_detection
