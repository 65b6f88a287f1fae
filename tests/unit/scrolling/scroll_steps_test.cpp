/*
 * Feeds StepLength the steps and measured shifts of earlier passes, then checks how many steps it
 * proposes for the next one, given a target shift and the rows in view.
 */
#include "scrolling/scroll_steps.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tarn::scrolling {
namespace {

TEST(StepLength, StepsAimAtTheTargetAndKeepAQuarterOfTheViewToOverlap) {
    struct Case {
        const char* name;
        // (steps, shift) of the passes so far.
        std::vector<std::pair<uint32_t, uint32_t>> passes;
        uint32_t target, rows, steps;
    };
    // At 40 rows a step and a target of 420, ten steps make 400, near enough. At 160, two make
    // 320; a third would reach 480, past three quarters of 600 rows, 450. After a pass of ten
    // steps moved 80 rows instead of 400, 320 may still arrive: 450 - 320 leaves 130, room for
    // three steps of 40.
    const Case cases[] = {
        {"nothing measured yet", {}, 420, 600, 1},
        {"40 rows a step: whole steps up to the target", {{1, 40}, {10, 400}}, 420, 600, 10},
        {"within a tenth of the target, below it", {{10, 400}}, 394, 563, 9},
        {"short of it by more than a tenth: one step past it", {{6, 431}}, 427, 610, 6},
        {"but never past three quarters of the view", {{1, 160}}, 420, 600, 2},
        {"three rows measured over one notch may be nearly four", {{1, 3}}, 420, 600, 112},
        {"then measured over 112", {{1, 3}, {112, 336}}, 420, 600, 140},
        {"a pass whose inputs were merged: room for the rest of its scroll arriving late",
         {{10, 400}, {10, 80}},
         420,
         600,
         3},
        {"then, after a full pass, the step measured before",
         {{10, 400}, {10, 80}, {3, 120}},
         420,
         600,
         10},
        {"the rest of a late scroll, drawn with the next pass, is none of that pass's steps",
         {{1, 72}, {6, 434}, {6, 72}, {1, 434}},
         430,
         613,
         6},
        {"nor when it is part of a pass of several steps",
         {{1, 72}, {6, 434}, {6, 362}, {5, 434}, {5, 361}},
         430,
         613,
         6},
        {"a longer step, once seen, counts", {{10, 400}, {10, 420}}, 420, 600, 10},
        {"a step longer than the view: one", {{1, 700}}, 420, 600, 1},
        {"a row a step over a tall view: at most a thousand", {{100, 100}}, 7000, 10000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh object because the answer depends on every pass noted so far, in
        // order.
        StepLength length;
        for (const auto& [steps, shift] : c.passes) length.note(steps, shift);
        EXPECT_EQ(length.steps_toward(c.target, c.rows), c.steps);
    }
}

}  // namespace
}  // namespace tarn::scrolling
