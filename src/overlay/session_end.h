#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "host/windows.h"
#include "overlay/selection_state.h"

namespace tarn::overlay {

using LogLine = std::function<void(const std::string&)>;

// "overlay_window_ready": the overlay `label` shows its page. When the last expected overlay of a
// region session reports, `start_hover_detection` is asked once with the session number.
Status overlay_window_ready(SelectionState& state, const std::string& label,
                            const std::function<void(uint64_t session)>& start_hover_detection);

// "get_overlay_window_info": {"height", "screenOffsetX", "screenOffsetY", "width"} of the overlay.
Result<base::Json> get_overlay_window_info(SelectionState& state, const std::string& label);

// Ends the session: every overlay window destroyed, the session number advanced, all session
// state cleared and the picture files deleted. Succeeds with no session as well.
Status end_selector_session(SelectionState& state, host::Windows& windows, const LogLine& err_line);

// True once per session: the first to ask may hand the session's region over.
Result<bool> claim_session_publish(SelectionState& state);

// "set_overlay_hover_detection_paused": stores the flag; every overlay takes pointer input.
void set_overlay_hover_detection_paused(SelectionState& state, host::Windows& windows, bool paused,
                                        const LogLine& err_line);

}  // namespace tarn::overlay
