#pragma once

#include <cstdint>

namespace tarn::scrolling {

// Inputs are sent without a pause between them, so many of them hardly lengthen a pass.
inline constexpr uint32_t kMostStepsPerPass = 1000;

// How far one input step (a key press or a wheel notch) moves the content, from what the passes
// saw, and so how many steps the next pass sends.
class StepLength {
  public:
    // `steps` inputs moved the content `shift` rows.
    void note(uint32_t steps, uint32_t shift);
    bool measured() const { return shift_ > 0; }

    // Steps for a pass to move the content about `target` of its `scrolling_rows` (the rows
    // between the fixed bands): as many whole steps as stay within the target, or one more where
    // those fall short of it by more than a tenth. Never so many that, with a step as long as the
    // measurement allows, less than a quarter of the rows would still overlap: those rows line
    // the next frame up, and a scroll past them loses rows. After a pass that moved less than its
    // steps should have, room is kept for the rest of its scroll arriving late. At least one step.
    uint32_t steps_toward(uint32_t target, uint32_t scrolling_rows) const;

  private:
    // The pass whose steps moved furthest each. A pass that took its frame before the window had
    // drawn all its input (a busy machine) measures a shorter step that is not to be trusted: the
    // next pass would send too many and scroll past its overlap. The rest of that scroll, drawn
    // with the next pass, is not counted as that pass's: its steps would seem longer than they
    // are, and every later pass would send too few.
    uint32_t steps_ = 1;
    uint32_t shift_ = 0;
    // Rows the last pass's steps should have moved beyond what its frame showed: a busy window
    // may draw them with the next pass's.
    double late_rows_ = 0.0;
};

}  // namespace tarn::scrolling
