/*
 * Carries one selection at a time from a start request to the main page, on a background thread.
 * start() claims the running flag and launches run(), which waits for the selector and passes a
 * choice to deliver(); that crops the frozen picture, encodes it, writes the file and emits the
 * event. The mutex guards the thread object and the finished flag, while the running and stop
 * flags are atomics shared with the thread. Failures on that thread are logged, since start() has
 * already returned.
 */
#include "element_detection/native_selector_runner.h"

#include <chrono>
#include <system_error>

#include "base/format.h"
#include "capture/capture_payload.h"
#include "capture/image_output.h"
#include "element_detection/selector_picture.h"

namespace tarn::element_detection {
namespace {

constexpr const char* kMainWindow = "main";

// Fractions are cut off: 1.9 ms counts as 1.
uint64_t whole_ms(std::chrono::steady_clock::duration elapsed) {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

std::string window_id_text(const std::optional<uint32_t>& id) {
    return id ? fmt::format("Some({})", *id) : std::string("None");
}

}  // namespace

Status NativeSelectorRunner::start() {
    bool idle = false;
    // The exchange lets one of several simultaneous callers through; the others get success
    // without starting anything.
    if (!running_.compare_exchange_strong(idle, true)) return {};
    std::lock_guard lock(thread_mutex_);
    // Checked under the mutex that finish() also takes, so no thread is created once finish() has
    // set the flag. This call claimed running_, so it must give it back.
    if (finished_) {
        running_ = false;
        return {};
    }
    // The previous selector's thread has cleared the flag as its last act.
    if (thread_.joinable()) thread_.join();
    // Cleared only after the old thread is joined, and under the mutex, so it cannot wipe out a
    // stop set by finish().
    stop_ = false;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error& error) {
        // No run() will clear the flag in this case; left set, it would make every later start a
        // silent no-op.
        running_ = false;
        deps_.err_line(fmt::format("[selector/native] failed to spawn thread: {}", error.what()));
    }
    return {};
}

// Joining with the mutex held cannot deadlock on run(), which never takes it. The selector's own
// thread must not call this, as a thread cannot join itself. A repeated call, such as the
// destructor's, finds nothing left to join.
void NativeSelectorRunner::finish() {
    std::lock_guard lock(thread_mutex_);
    finished_ = true;
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void NativeSelectorRunner::run() {
    auto selection = deps_.run_selector(stop_);
    if (!selection) {
        deps_.err_line(fmt::format("[selector/native] selector failed: {}", selection.error()));
    } else if (!selection->chosen) {
        deps_.err_line("[selector/cancel] native selector cancelled");
    } else {
        deliver(*selection->chosen, *selection);
    }
    // Cleared after deliver(), so a start requested while a capture is still being written or
    // emitted is dropped too.
    running_ = false;
}

void NativeSelectorRunner::deliver(const SelectorCandidate& chosen,
                                   const NativeSelection& selection) {
    const auto committed = deps_.clock.now();
    deps_.err_line(
        fmt::format("[selector/commit] kind={} rect=({}, {}) {}x{} label='{}' window_id={}",
                    candidate_source_name(chosen.source), chosen.x, chosen.y, chosen.w, chosen.h,
                    chosen.label, window_id_text(chosen.window_id)));

    // What the user saw when choosing, not what the screen shows by now.
    deps_.err_line(
        fmt::format("[selector/native] using frozen picture for kind={} rect=({}, {}) {}x{}",
                    candidate_source_name(chosen.source), chosen.x, chosen.y, chosen.w, chosen.h));
    auto cropped = crop_picture(selection.frozen, selection.virtual_screen,
                                {chosen.x, chosen.y, chosen.w, chosen.h});
    // A placeholder: both branches below replace it.
    Result<capture::CaptureDataPayload> payload = fail("");
    if (cropped) {
        capture::RawCapture raw{std::move(cropped->rgba), cropped->width, cropped->height, {}};
        payload = capture::to_data_payload(std::move(raw), capture::kUnfilteredCapturePng);
    } else {
        payload = std::move(cropped).take_error();
    }
    if (!payload) {
        deps_.err_line(fmt::format("[selector/native] capture failed: {}", payload.error()));
        return;
    }
    deps_.err_line(
        fmt::format("[selector/native] capture_ready total_after_commit={}ms size={}x{} bytes={}",
                    whole_ms(deps_.clock.now() - committed), payload->width, payload->height,
                    payload->png.size()));

    const auto emit_started = deps_.clock.now();
    // Checked before writing, so a missing main window leaves no capture file behind.
    if (!deps_.windows.exists(kMainWindow)) {
        deps_.err_line("[selector/native] main window not found for capture emit");
    } else if (auto path = deps_.write_capture(payload->png); !path) {
        deps_.err_line(
            fmt::format("[selector/native] failed to persist capture for emit: {}", path.error()));
        reshow_main_window();
        if (deps_.tell_user)
            deps_.tell_user(fmt::format("Region capture failed: {}", path.error()));
    } else {
        deps_.err_line(fmt::format("[selector/native] persisted_capture_for_emit={}ms",
                                   whole_ms(deps_.clock.now() - emit_started)));
        // Has to run before the event is built, because the event takes the intake note from the
        // payload.
        if (deps_.keep_in_intake) deps_.keep_in_intake(*payload);
        const capture::CapturePathPayload event{*path, payload->width, payload->height,
                                                payload->intake};
        if (auto sent = deps_.events.emit_json("native-screenshot-captured",
                                               capture::capture_payload_text(event));
            !sent) {
            deps_.err_line(fmt::format(
                "[selector/native] failed to emit capture to main window: {}", sent.error()));
            // The file is already written at this point and stays; the failure is only logged and
            // the window brought forward.
            reshow_main_window();
        }
    }
    // Printed after the failures above as well, so this line alone does not show that the page got
    // the capture.
    deps_.err_line(fmt::format("[selector/native] emit_to_main={}ms total_after_commit={}ms",
                               whole_ms(deps_.clock.now() - emit_started),
                               whole_ms(deps_.clock.now() - committed)));
}

void NativeSelectorRunner::reshow_main_window() {
    // Each step below is tried even when the one before it fails.
    if (!deps_.windows.exists(kMainWindow)) return;
    (void)deps_.windows.show(kMainWindow);
    (void)deps_.windows.unminimize(kMainWindow);
    (void)deps_.windows.set_focus(kMainWindow);
}

}  // namespace tarn::element_detection
