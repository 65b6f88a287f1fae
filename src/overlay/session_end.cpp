/*
 * Takes a session from its pages' first reports to its end. Reports gather in the session record
 * until the expected overlays are all there, which in region mode may start hover detection.
 * Ending retires the windows first, then raises the session counter and empties the shared state
 * lock by lock; an Escape before a page is ready goes the same way. The counter tells late callers
 * apart: a close that carries an older number is dropped.
 */
#include "overlay/session_end.h"

#include <algorithm>

#include "base/format.h"
#include "overlay/selection_session.h"

namespace tarn::overlay {

Status overlay_window_ready(SelectionState& state, const std::string& label,
                            host::OverlaySurfaces& surfaces,
                            const std::function<bool()>& detection_enabled, HoverDetection& hover,
                            const LogLine& err_line) {
    bool decide_detection = false;
    bool completed = false;
    uint64_t session_number = 0;
    std::string phase;
    {
        auto session = state.session.lock();
        if (!session) return fail(lock_error_text());
        if (!(*session)->has_value()) return fail("No active selector session");
        SelectorSession& record = ***session;
        // The set keeps a label once, so a page that reports again gets false here and cannot
        // complete the session a second time.
        const bool first_report = record.ready_labels.insert(label).second;
        record.phase = "overlay_ready";
        // Every expected overlay must have reported: a page that reports twice, or a window
        // outside the session, stands in for no other.
        const bool all_ready =
            std::includes(record.ready_labels.begin(), record.ready_labels.end(),
                          record.expected_labels.begin(), record.expected_labels.end());
        // With "overlay" and "overlay-1" expected, the report of whichever comes second sets this;
        // a repeat from either leaves it false.
        completed = all_ready && first_report && record.expected_labels.count(label) > 0;
        // The flag is set in the same hold of the lock that reads it, so two reports at once
        // cannot both start the hover detection.
        if (record.mode == "region" && all_ready && !record.hover_started) {
            record.hover_started = true;
            record.phase = "hover_active";
            decide_detection = true;
        }
        // Copied out so that the logging, the surfaces and the hover start below run without the
        // session lock.
        session_number = record.session_number;
        phase = record.phase;
    }
    if (err_line) {
        err_line(
            fmt::format("[selector/session {}] phase={} label={}", session_number, phase, label));
    }
    // Input that cannot be released is logged and no more; the page still counts as ready.
    if (auto released = surfaces.release_held_input(label); !released && err_line) {
        err_line(fmt::format("[selector/session {}] input held for {} is lost: {}", session_number,
                             label, released.error()));
    }
    if (completed && err_line) {
        err_line(fmt::format("[selector/session {}] every overlay is ready", session_number));
    }
    // Asked once per session: hover_started is already set, so a detection that is off now is not
    // asked about again by later reports.
    if (decide_detection && detection_enabled && detection_enabled()) {
        hover.start(session_number);
    }
    return {};
}

Status overlay_picture_drawn(SelectionState& state, const std::string& label, uint64_t session,
                             host::OverlaySurfaces& surfaces) {
    {
        auto open = state.session.lock();
        if (!open) return fail(lock_error_text());
        // The picture of an ended session lies in no window any more.
        if (!(*open)->has_value() || (**open)->session_number != session ||
            (**open)->expected_labels.count(label) == 0) {
            // A late report is normal when a session ends while a page draws, so it is answered
            // with success and touches no window.
            return {};
        }
    }
    return surfaces.page_covers_window(label);
}

bool cancel_before_page_ready(const SessionDeps& deps, const std::string& label) {
    uint64_t cancelled = 0;
    {
        auto session = deps.state.session.lock();
        // A poisoned lock also answers false, leaving the key to the page.
        if (!session || !(*session)->has_value()) return false;
        const SelectorSession& record = ***session;
        if (!record.expected_labels.count(label) || record.ready_labels.count(label)) return false;
        // Kept in a local because the session's end clears the record, and the event needs the
        // number.
        cancelled = record.session_number;
    }
    deps.err_line(fmt::format("[selector/cancel] Escape in {} before its page was ready", label));
    // The overlays close even when the main page cannot be told. The main window is shown here
    // and now, so the page is asked not to restore it too: the cancel waits for the page's
    // listeners, and a restore that came with it later would bring back a window put away since.
    if (auto sent = deps.events.emit(
            "region-cancelled", base::Json{{"sessionId", cancelled}, {"restoreMainWindow", false}});
        !sent) {
        deps.err_line(
            fmt::format("[overlay/event] failed to emit region-cancelled: {}", sent.error()));
    }
    // A failure is logged and does not stop the main window from being shown below, so the user is
    // not left without a window.
    if (auto ended = end_selector_session(deps.state, deps.windows, deps.surfaces, deps.err_line);
        !ended) {
        deps.err_line(
            fmt::format("[overlay/cleanup] failed to end the session: {}", ended.error()));
    }
    if (deps.show_main_window) deps.show_main_window();
    return true;
}

Result<base::Json> get_overlay_window_info(SelectionState& state, const std::string& label) {
    auto metadata = state.metadata.lock();
    if (!metadata) return fail(lock_error_text());
    auto found = (*metadata)->find(label);
    // The metadata is filled by a session's start and cleared by its end, so a page asking outside
    // a session gets this error.
    if (found == (*metadata)->end())
        return fail(fmt::format("No overlay metadata available for {}", label));
    // The overlay lies exactly on its monitor, in physical pixels: the monitor's size is its size.
    const OverlayMetadata& m = found->second;
    // While a session runs, the counter equals the number in its record, since the reservation
    // sets both together.
    return base::Json{{"width", m.width},
                      {"height", m.height},
                      {"screenOffsetX", m.x},
                      {"screenOffsetY", m.y},
                      {"sessionId", state.session_counter.load()}};
}

void retire_overlay_windows(host::Windows& windows, host::OverlaySurfaces& surfaces,
                            const LogLine& err_line) {
    // The windows are hidden and emptied but stay in existence, so a later session can find them
    // by label.
    for (const std::string& label : windows.labels()) {
        if (!is_overlay_window_label(label)) continue;
        // Each step on its own: a window that cannot be hidden still loses its picture.
        Status steps[] = {windows.hide(label), surfaces.set_backdrop(label, nullptr),
                          surfaces.renew_page(label)};
        // The three calls have already run in the order written when this loop begins; it only
        // reports what failed.
        for (const Status& step : steps) {
            if (!step) {
                err_line(fmt::format("[overlay/cleanup] failed to retire overlay window {}: {}",
                                     label, step.error()));
            }
        }
    }
}

Status end_selector_session(SelectionState& state, host::Windows& windows,
                            host::OverlaySurfaces& surfaces, const LogLine& err_line) {
    // Done before any lock is taken, and its failures are only logged, so a stubborn window cannot
    // keep the state from being reset.
    retire_overlay_windows(windows, surfaces, err_line);
    // Makes the old number stale at once: if session 7 ends, the counter becomes 8, a start still
    // running as 7 stops at its next check, and the next session is 9.
    ++state.session_counter;
    state.hover_detection_paused = false;

    // This lock and those below are held until the return, taken in the order that SelectionState
    // lays down; another order could deadlock with a caller holding several. A poisoned one
    // returns early and leaves what follows it unreset.
    auto metadata = state.metadata.lock();
    if (!metadata) return fail(lock_error_text());
    (*metadata)->clear();
    auto screenshot = state.screenshot.lock();
    if (!screenshot) return fail(lock_error_text());
    (*screenshot)->reset();
    clear_overlay_bmp_cache(state);
    auto mode = state.mode.lock();
    if (!mode) return fail(lock_error_text());
    (*mode)->reset();
    // Emptied last: while the record is there a new start is turned away as a duplicate, so none
    // can begin over half-cleared state.
    auto session = state.session.lock();
    if (!session) return fail(lock_error_text());
    (*session)->reset();
    return {};
}

Status close_selector_session(SelectionState& state, std::optional<uint64_t> session,
                              const std::function<Status()>& end, const LogLine& err_line) {
    // Without a number the close applies to whatever runs; with one, it must match the counter, so
    // a late close of session 7 cannot end session 9.
    if (session && *session != state.session_counter.load()) {
        if (err_line) {
            err_line(
                fmt::format("[selector/session {}] close for an ended session ignored", *session));
        }
        return {};
    }
    return end();
}

Result<bool> claim_session_publish(SelectionState& state) {
    auto session = state.session.lock();
    if (!session) return fail(lock_error_text());
    // Check and mark share one hold of the lock, so of several callers one gets true; the others,
    // and calls without a session, get false.
    if (!(*session)->has_value() || (**session)->published) return false;
    (**session)->published = true;
    return true;
}

void set_overlay_hover_detection_paused(SelectionState& state, host::Windows& windows, bool paused,
                                        const LogLine& err_line) {
    state.hover_detection_paused.exchange(paused);
    for (const std::string& label : windows.labels()) {
        if (!is_overlay_window_label(label)) continue;
        // The value is false for a pause and a resume alike: the overlays go on receiving the
        // pointer, and the pause lives in the flag alone.
        if (auto set = windows.set_ignore_cursor_events(label, false); !set) {
            err_line(
                fmt::format("[overlay/windows] failed to set ignore_cursor_events={} on {}: {}",
                            false, label, set.error()));
        }
    }
}

}  // namespace tarn::overlay
