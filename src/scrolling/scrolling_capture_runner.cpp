/*
 * Lets one capture run at a time and lets other threads stop it, through two atomic flags.
 * running_ admits a run and tells finish when it is over; cancelled_ carries the stop request, and
 * the capture gets a pointer to it in its deps.
 */
#include "scrolling/scrolling_capture_runner.h"

#include "base/format.h"

namespace tarn::scrolling {

ScrollingCaptureRunner::ScrollingCaptureRunner(platform::EscapeWatchFactory watch_escape)
    : watch_escape_(std::move(watch_escape)) {}

Result<ScrollingCapturePayload> ScrollingCaptureRunner::run(const ScrollingCaptureRequest& request,
                                                            ScrollCaptureDeps deps,
                                                            const KeepStitched& keep) {
    // The exchange tests and sets in one step, so two threads cannot both get in. A refused call
    // leaves the flag alone, as it belongs to the other run.
    if (running_.exchange(true)) return fail("A scrolling capture is already running");
    cancelled_ = false;
    std::unique_ptr<platform::EscapeWatch> watch;
    if (watch_escape_) {
        auto started = watch_escape_([this] { cancel(); });
        if (started) {
            watch = std::move(started).value();
        } else {
            // The capture still runs; only Escape will not end it.
            deps.log.line(fmt::format("[capture/scrolling] Escape will not cancel this capture: {}",
                                      started.error()));
        }
    }
    deps.cancelled = &cancelled_;
    auto payload = scrolling_capture(request, deps, keep);
    // The watch's callback holds this object, so the watch goes before running_ lets finish
    // return.
    watch.reset();
    running_ = false;
    running_.notify_all();
    return payload;
}

bool ScrollingCaptureRunner::cancel() {
    if (!running_) return false;
    cancelled_ = true;
    return true;
}

// Must not be called on the thread that is inside run, which would then wait for itself. With no
// capture running it returns at once.
void ScrollingCaptureRunner::finish() {
    cancel();
    while (running_) running_.wait(true);
}

}  // namespace tarn::scrolling
