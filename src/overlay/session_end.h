#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "host/overlay_surfaces.h"
#include "host/windows.h"
#include "overlay/hover_detection.h"
#include "overlay/selection_state.h"

namespace tarn::overlay {

using LogLine = std::function<void(const std::string&)>;

// "overlay_window_ready": the overlay `label` shows its page. Once every expected overlay of a
// region session has reported, `detection_enabled` (the settings' element-detection switch) is
// asked once and, when it answers true, hover detection starts for the session. Each report is
// logged to `err_line`, and the one that completes the set, in any mode, with one line more: the
// pages take the user's gestures from then on. The window hands its page what the user did over
// it before.
Status overlay_window_ready(SelectionState& state, const std::string& label,
                            host::OverlaySurfaces& surfaces,
                            const std::function<bool()>& detection_enabled, HoverDetection& hover,
                            const LogLine& err_line = {});

// "overlay_picture_drawn": the page of overlay `label` has drawn session `session`'s picture
// itself, so its window need draw its own no more. A report for another session than the one
// open, or from a window outside it, changes nothing.
Status overlay_picture_drawn(SelectionState& state, const std::string& label, uint64_t session,
                             host::OverlaySurfaces& surfaces);

// "get_overlay_window_info": {"height", "screenOffsetX", "screenOffsetY", "sessionId", "width"} of
// the overlay.
Result<base::Json> get_overlay_window_info(SelectionState& state, const std::string& label);

// Hides every overlay window, drops its picture and gives it a fresh page for the next session.
void retire_overlay_windows(host::Windows& windows, host::OverlaySurfaces& surfaces,
                            const LogLine& err_line);

// Ends the session: every overlay window retired, the session number advanced, all session
// state cleared and the picture files deleted. Succeeds with no session as well.
Status end_selector_session(SelectionState& state, host::Windows& windows,
                            host::OverlaySurfaces& surfaces, const LogLine& err_line);

// "close_overlay_windows": ends the session `session` names, or the current one when it names
// none. A close for a session that has already ended (a page's or a listener's, late) leaves the
// next one alone: the user may have started it right after an Escape.
// `end` ends the current session.
Status close_selector_session(SelectionState& state, std::optional<uint64_t> session,
                              const std::function<Status()>& end, const LogLine& err_line);

// True once per session: the first to ask may hand the session's region over.
Result<bool> claim_session_publish(SelectionState& state);

// "set_overlay_hover_detection_paused": stores the flag; every overlay takes pointer input.
void set_overlay_hover_detection_paused(SelectionState& state, host::Windows& windows, bool paused,
                                        const LogLine& err_line);

}  // namespace tarn::overlay
