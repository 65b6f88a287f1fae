#include "scrolling/scroll_pace.h"

#include <algorithm>

namespace tarn::scrolling {

uint32_t ScrollPace::steps_toward(uint32_t target, uint32_t scrolling_rows) const {
    return measured_ ? step_length_.steps_toward(target, scrolling_rows) : 1;
}

std::optional<uint32_t> ScrollPace::expected_shift(uint32_t steps) const {
    if (!measured_) return std::nullopt;
    return static_cast<uint32_t>(steps * pixels_per_step_);
}

void ScrollPace::note_move(uint32_t steps, uint32_t shift) {
    // A scroll shorter than asked for shows the content's end; a full one does not. Within the
    // wobble the earlier full scrolls showed, a scroll is as long as asked.
    const double asked = steps * pixels_per_step_;
    last_move_full_ = measured_ && shift + wobble_ >= asked;
    last_move_short_ = measured_ && !last_move_full_;
    if (last_move_full_) wobble_ = std::max(wobble_, asked - shift);
    pixels_per_step_ = static_cast<double>(shift) / steps;
    step_length_.note(steps, shift);
    measured_ = true;
}

}  // namespace tarn::scrolling
