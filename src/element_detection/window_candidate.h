#pragma once

#include <cstdint>
#include <optional>

#include "element_detection/candidate_scoring.h"
#include "element_detection/selector_candidates.h"
#include "element_detection/snap_debug.h"
#include "platform/window_lookup.h"

namespace tarn::element_detection {

// The top-level window under the point as a candidate: kind "Window", label "{text}  {w} x {h}"
// with the title (else the class name) trimmed, "Selection" when nothing remains. Nothing when
// no window is found or when the skip list leaves it out.
std::optional<SelectorCandidate> window_candidate_at_point(platform::WindowLookup& lookup,
                                                           int32_t x, int32_t y,
                                                           const SnapDebug& debug);

// What the selector snaps to: the window manager's windows, and the best of what element
// detection finds at the point; the program's main window among them, as the screen shows it.
class DetectedCandidates final : public SelectorCandidates {
  public:
    DetectedCandidates(platform::WindowLookup& lookup, DetectElements detect, SnapDebug debug)
        : lookup_(lookup), detect_(std::move(detect)), debug_(std::move(debug)) {}

    std::optional<SelectorCandidate> window_at(int32_t x, int32_t y) override;
    std::optional<SelectorCandidate> best_element_at(int32_t x, int32_t y, int64_t screen_width,
                                                     int64_t screen_height) override;

  private:
    platform::WindowLookup& lookup_;
    DetectElements detect_;
    SnapDebug debug_;
};

}  // namespace tarn::element_detection
