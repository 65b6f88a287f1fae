/*
 * Takes the settled frame after a scroll, stitches it against the previous one, and repeats the
 * look when the step shows no movement or no overlap. Each of these two outcomes earns one repeat,
 * so a call compares at most three frames before it returns a step; a failed take returns its
 * error at once.
 */
#include "scrolling/pass_look.h"

#include <chrono>

#include "base/format.h"
#include "scrolling/row_signatures.h"

namespace tarn::scrolling {
namespace {

// A busy window may draw a scroll, or finish drawing one, well after its frame looked at rest:
// a frame that shows no movement, or no overlap, is looked at once more after this pause.
constexpr std::chrono::milliseconds kSecondLookWait{500};

}  // namespace

Result<StitchStep> look_after_pass(Composite& composite, Frame& previous, const RetakeFrame& retake,
                                   uint32_t frame_number, std::optional<uint32_t> expected_shift,
                                   bool still_expected, base::Sleeper& sleeper, ScrollLog& log) {
    auto settled =
        settle_scroll_frame(previous, retake, frame_number, sleeper, log, still_expected);
    if (!settled) return std::move(settled).take_error();
    log.debug_image(fmt::format("scroll_frame_{:02}", frame_number), *settled);
    const auto compare = [&](Frame current) {
        // Identical frames skip the stitching and yield the very step that stood_still recognises.
        if (same_pixels(previous, current)) return StitchStep{StitchOutcome::no_unique_rows, 0};
        return stitch_scroll_frame(composite, previous, std::move(current), frame_number,
                                   expected_shift, log);
    };
    StitchStep step = compare(std::move(settled).value());
    bool looked_still_again = false;
    bool looked_overlap_again = false;
    for (;;) {
        const bool still = stood_still(step);
        const bool lost = step.outcome == StitchOutcome::no_reliable_overlap;
        // The flags are separate, so a lost overlap followed by a still frame gets a second pause;
        // the same outcome seen again is returned.
        if (still && !looked_still_again) {
            looked_still_again = true;
        } else if (lost && !looked_overlap_again) {
            looked_overlap_again = true;
        } else {
            return step;
        }
        log.debug_line(fmt::format("Frame {} {}; looking again after a pause...", frame_number,
                                   still ? "shows no movement" : "has no overlap"));
        sleeper.sleep_for(kSecondLookWait);
        auto again = retake();
        if (!again) return std::move(again).take_error();
        if (!same_pixels(previous, *again)) {
            // Settling takes fresh frames and drops the one just taken. Passing true skips the
            // extra wait for a late repaint, as the pause above has already given the window that
            // time.
            again = settle_scroll_frame(previous, retake, frame_number, sleeper, log, true);
            if (!again) return std::move(again).take_error();
        }
        log.debug_image(fmt::format("scroll_frame_{:02}_again", frame_number), *again);
        step = compare(std::move(again).value());
    }
}

}  // namespace tarn::scrolling
