#pragma once

#include <atomic>

#include "base/result.h"
#include "platform/escape_watch.h"
#include "scrolling/scrolling_capture_command.h"

namespace tarn::scrolling {

// Runs the scrolling captures one at a time, off the main thread, and lets the user end the
// running one (Escape, the tray) with the rows it has stitched.
class ScrollingCaptureRunner {
  public:
    explicit ScrollingCaptureRunner(platform::EscapeWatchFactory watch_escape = {});

    // Refused with "A scrolling capture is already running" while another one runs.
    Result<ScrollingCapturePayload> run(const ScrollingCaptureRequest& request,
                                        ScrollCaptureDeps deps, const KeepStitched& keep = {});

    bool running() const { return running_; }

    // Ends the running capture at its next pass; false when none runs.
    bool cancel();

    // Cancels the running capture and waits until it has ended, so that nothing it uses goes
    // away under it.
    void finish();

  private:
    platform::EscapeWatchFactory watch_escape_;
    std::atomic<bool> running_{false};
    std::atomic<bool> cancelled_{false};
};

}  // namespace tarn::scrolling
