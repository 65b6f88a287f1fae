#pragma once

#include <cstdint>
#include <optional>

#include "base/clock.h"
#include "base/result.h"
#include "scrolling/frame_tests.h"
#include "scrolling/scroll_config.h"
#include "scrolling/scroll_input.h"
#include "scrolling/scroll_log.h"

namespace tarn::scrolling {

// After a step moved the view elsewhere (a terminal jumps to its end when a key is typed into
// it), steps it back up, by whatever the input now sends, until it shows again the rows of
// `before`: as they stood, or a little further down with some of them still in view, so that
// the frame it answers lines up with `before`. `jumped` is the view as the step left it.
// Nothing when the view goes no further up without showing them.
Result<std::optional<Frame>> return_to_view(ScrollInput& input, const Frame& before, Frame jumped,
                                            const RetakeFrame& retake, uint32_t frame_number,
                                            base::Sleeper& sleeper, ScrollLog& log);

}  // namespace tarn::scrolling
