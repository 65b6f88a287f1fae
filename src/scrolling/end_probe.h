#pragma once

#include <cstdint>

#include "base/clock.h"
#include "base/result.h"
#include "scrolling/frame_tests.h"
#include "scrolling/scroll_config.h"
#include "scrolling/scroll_input.h"
#include "scrolling/scroll_log.h"

namespace tarn::scrolling {

// Whether a view that stood still after a full scroll still moves back up one step: a window
// standing at its end does, one that stopped answering does not. A view that moved is scrolled
// down again afterwards, to where it stood.
Result<bool> still_scrolls_back(ScrollInput& input, const Frame& at_rest, const RetakeFrame& retake,
                                uint32_t frame_number, base::Sleeper& sleeper, ScrollLog& log);

}  // namespace tarn::scrolling
