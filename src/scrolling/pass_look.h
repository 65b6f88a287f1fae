#pragma once

#include <cstdint>
#include <optional>

#include "base/clock.h"
#include "base/result.h"
#include "scrolling/frame_tests.h"
#include "scrolling/stitching.h"

namespace tarn::scrolling {

// What the view shows after a pass's input, once settled, stitched into the composite: the
// settled frame against the previous one. An end or a lost overlap is only believed when a
// second look, after a pause, shows it too: each stops the capture, and a busy window shows
// either while it is still drawing. A frame that has changed by then is let come to rest first.
// `still_expected`: the content is at its end, so a still frame is what it shows, not a window
// that has not drawn yet.
Result<StitchStep> look_after_pass(Composite& composite, Frame& previous, const RetakeFrame& retake,
                                   uint32_t frame_number, std::optional<uint32_t> expected_shift,
                                   bool still_expected, base::Sleeper& sleeper, ScrollLog& log);

// Whether the step showed the view standing still: no new rows and no movement.
inline bool stood_still(const StitchStep& step) {
    return step.outcome == StitchOutcome::no_unique_rows && step.shift == 0;
}

}  // namespace tarn::scrolling
