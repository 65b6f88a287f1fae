/*
 * Carries one refused region start across the end of a session. The flag set on the open session
 * decides whether keep_waiting_start stores the time of the refusal; begin_waiting_start, called
 * after the end, takes that time out and schedules the start. The time sits outside the session
 * record, so it can outlast it.
 */
#include "overlay/waiting_start.h"

#include <utility>

#include "base/format.h"

namespace tarn::overlay {

Status set_overlay_copy_handing_over(SelectionState& state, std::optional<uint64_t> session,
                                     bool handing_over) {
    auto open = state.session.lock();
    if (!open) return fail(lock_error_text());
    if (!(*open)->has_value()) return {};
    SelectorSession& record = ***open;
    if (session && *session != record.session_number) return {};
    // The quick editor, and so its Copy, belongs to region sessions.
    if (record.mode != "region") return {};
    record.copy_handing_over = handing_over;
    return {};
}

bool keep_waiting_start(SelectionState& state, std::chrono::steady_clock::time_point now) {
    {
        // This lock is dropped at the end of the block, so the function does not hold both locks
        // at once.
        auto open = state.session.lock();
        if (!open || !(*open)->has_value() || !(**open)->copy_handing_over) return false;
    }
    auto waiting = state.waiting_start.lock();
    if (!waiting) return false;
    **waiting = now;
    return true;
}

void begin_waiting_start(SelectionState& state, std::chrono::steady_clock::time_point now,
                         const RunLater& run_later, std::function<Status()> start,
                         LogLine err_line) {
    std::optional<std::chrono::steady_clock::time_point> asked;
    if (auto waiting = state.waiting_start.lock()) asked = std::exchange(**waiting, std::nullopt);
    // With the 1500 ms window, a press at 1000 ms still counts for an end at 2500 ms, but not for
    // one at 2501 ms.
    if (!asked || now < *asked || now - *asked > kWaitingStartWindow) return;
    run_later(kWaitingStartDelay, [start = std::move(start), err_line = std::move(err_line)] {
        err_line("[selector/start] starting the region start that waited");
        if (auto started = start(); !started) {
            err_line(fmt::format("[selector/start] the region start that waited failed: {}",
                                 started.error()));
        }
    });
}

}  // namespace tarn::overlay
