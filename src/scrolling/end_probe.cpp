/*
 * Finds out whether the target can still scroll up by sending one step up and comparing the
 * settled frame with the one at rest, then sends one step down if the picture changed.
 */
#include "scrolling/end_probe.h"

#include "scrolling/fixed_bands.h"

namespace tarn::scrolling {

Result<bool> still_scrolls_back(ScrollInput& input, const Frame& at_rest, const RetakeFrame& retake,
                                uint32_t frame_number, base::Sleeper& sleeper, ScrollLog& log) {
    if (auto pointed = input.point_at_target(); !pointed) return std::move(pointed).take_error();
    if (auto sent = input.steps_up(1); !sent) return std::move(sent).take_error();
    auto settled = settle_scroll_frame(at_rest, retake, frame_number, sleeper, log);
    if (!settled) return std::move(settled).take_error();
    const FixedBands still = detect_fixed_bands(at_rest, *settled);
    // Bands that together fill the frame mean nothing moved: 400 and 200 at height 600 give false.
    // The sum is 64-bit so it cannot wrap.
    const bool moved =
        settled->height != at_rest.height || uint64_t{still.top} + still.bottom < settled->height;
    if (moved) {
        if (auto sent = input.steps_down(1); !sent) return std::move(sent).take_error();
    }
    return moved;
}

}  // namespace tarn::scrolling
