#pragma once

#include <optional>

#include "scrolling/scroll_stop.h"
#include "scrolling/stitching.h"

namespace tarn::scrolling {

// The stop an outcome of stitching is, whatever came before it: a lost overlap, repeated
// content, no memory, the height limit. Nothing for one the capture goes on after.
std::optional<ScrollStop> stop_for_outcome(StitchOutcome outcome);

// What a pass that showed the view standing still means.
enum class StillPass {
    // Look once more with the next pass: a pass may bring no new rows.
    go_on,
    // Ask the window whether it still scrolls back up: after a full scroll it may stand at its
    // end, or have stopped answering.
    probe_end,
    reached_end,
    stopped_moving,
};

// `last_move_full` / `last_move_short`: how the last move compared with what it asked;
// `still_before`: the pass before brought no new rows either; `probed`: the end probe was asked
// already.
StillPass judge_still_pass(bool last_move_full, bool last_move_short, bool still_before,
                           bool probed);

}  // namespace tarn::scrolling
