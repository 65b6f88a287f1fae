#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"
#include "overlay/selection_state.h"

namespace tarn::overlay {

// The one start a session does not simply refuse: a region start that comes while the quick
// editor's Copy hands the session's picture over, as when the user presses the region key for
// the next capture right after the Copy. It waits for the session's end and begins a moment
// after. Every other start during a session is ignored.

// How long before the session's end such a start is still taken: a press right after the Copy,
// not one the user made long before and has forgotten.
inline constexpr std::chrono::milliseconds kWaitingStartWindow{1500};

// How long after the end it begins: the other overlay pages of the ended session close it too,
// and one that could not name its session would end the new one instead.
inline constexpr std::chrono::milliseconds kWaitingStartDelay{300};

using LogLine = std::function<void(const std::string&)>;

// "set_overlay_copy_handing_over": the Copy of the session `session` names (the open one when it
// names none) has begun handing the picture over, or has failed and the session goes on. A call
// for a session that is no longer open, or that is no region session, changes nothing.
Status set_overlay_copy_handing_over(SelectionState& state, std::optional<uint64_t> session,
                                     bool handing_over);

// A region start refused at `now` because a session is open: kept, and true, while that
// session's Copy hands over.
bool keep_waiting_start(SelectionState& state, std::chrono::steady_clock::time_point now);

// Runs `fn` on the main loop once `delay` has passed.
using RunLater = std::function<void(std::chrono::milliseconds delay, std::function<void()> fn)>;

// After a session's end at `now`: the start kept during it, if it came at most
// kWaitingStartWindow before, is handed to `start` kWaitingStartDelay later. Forgets it either
// way, so it begins once at most.
void begin_waiting_start(SelectionState& state, std::chrono::steady_clock::time_point now,
                         const RunLater& run_later, std::function<Status()> start,
                         LogLine err_line);

}  // namespace tarn::overlay
