#pragma once

#include <cstdint>
#include <optional>

#include "scrolling/scroll_steps.h"

namespace tarn::scrolling {

// What the passes so far say of the scroll: how long a step is, so how many the next pass sends
// and how far they should move the content, and whether the last move was as long as asked
// (the content goes on) or shorter (the content's end).
class ScrollPace {
  public:
    bool measured() const { return measured_; }

    // Steps for a pass to move about `target` of the `scrolling_rows`; one until a pass has
    // measured a step, so that any step size keeps the frames overlapping.
    uint32_t steps_toward(uint32_t target, uint32_t scrolling_rows) const;

    // How far `steps` should move the content, once a step is measured.
    std::optional<uint32_t> expected_shift(uint32_t steps) const;

    // `steps` moved the content `shift` rows (not 0).
    void note_move(uint32_t steps, uint32_t shift);

    bool last_move_full() const { return last_move_full_; }
    bool last_move_short() const { return last_move_short_; }

  private:
    // Until a pass has moved the content, a step's size is a guess.
    double pixels_per_step_ = 40.0;
    StepLength step_length_;
    bool measured_ = false;
    bool last_move_full_ = false;
    bool last_move_short_ = false;
    // How much shorter than asked the full scrolls came out: within it a scroll is full.
    double wobble_ = 0.0;
};

}  // namespace tarn::scrolling
