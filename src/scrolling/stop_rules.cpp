#include "scrolling/stop_rules.h"

namespace tarn::scrolling {

std::optional<ScrollStop> stop_for_outcome(StitchOutcome outcome) {
    switch (outcome) {
        case StitchOutcome::no_reliable_overlap:
            return ScrollStop::no_reliable_overlap;
        case StitchOutcome::ambiguous_shift:
            return ScrollStop::ambiguous_shift;
        case StitchOutcome::out_of_memory:
            return ScrollStop::out_of_memory;
        case StitchOutcome::height_limit_passed:
            return ScrollStop::height_limit;
        case StitchOutcome::rows_appended:
        case StitchOutcome::no_unique_rows:
            return std::nullopt;
    }
    return std::nullopt;
}

StillPass judge_still_pass(bool last_move_full, bool last_move_short, bool still_before,
                           bool probed) {
    // At rest after a full scroll: the end of a document whose last scroll was exactly a step,
    // or a window that stopped answering. Only the first still goes back up.
    if (last_move_full && !still_before && !probed) return StillPass::probe_end;
    // At rest after a scroll shorter than asked for (the content's end), or after a pass
    // without new rows.
    if (still_before || last_move_short) {
        return last_move_full ? StillPass::stopped_moving : StillPass::reached_end;
    }
    return StillPass::go_on;
}

}  // namespace tarn::scrolling
