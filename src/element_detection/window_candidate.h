#pragma once

#include <cstdint>
#include <optional>

#include "element_detection/selector_candidates.h"
#include "element_detection/snap_debug.h"
#include "platform/window_lookup.h"

namespace tarn::element_detection {

// The top-level window under the point as a candidate: kind "Window", label "{text}  {w} x {h}"
// with the title (else the class name) trimmed, "Selection" when nothing remains. Nothing when
// no window is found.
std::optional<SelectorCandidate> window_candidate_at_point(platform::WindowLookup& lookup,
                                                           int32_t x, int32_t y,
                                                           const SnapDebug& debug);

// Candidates from the window manager's windows alone; elements inside windows are not looked
// for, so the window under the pointer is what the selector offers.
class WindowCandidates final : public SelectorCandidates {
  public:
    WindowCandidates(platform::WindowLookup& lookup, SnapDebug debug)
        : lookup_(lookup), debug_(std::move(debug)) {}

    std::optional<SelectorCandidate> window_at(int32_t x, int32_t y) override;
    std::optional<SelectorCandidate> best_element_at(int32_t x, int32_t y, int64_t screen_width,
                                                     int64_t screen_height) override;

  private:
    platform::WindowLookup& lookup_;
    SnapDebug debug_;
};

}  // namespace tarn::element_detection
