// Scrolling capture: runs on the task runtime, one at a time; Escape and the tray menu cancel it.
#pragma once

#include "app/command_bodies.h"
#include "app/scrolling_pick.h"
#include "scrolling/scroll_debug.h"
#include "scrolling/scrolling_capture_runner.h"
#include "wiring/capture_wiring.h"

namespace tarn::wiring {

struct ScrollingWiring {
    explicit ScrollingWiring(CaptureWiring& capture);
    ScrollingWiring(const ScrollingWiring&) = delete;
    ScrollingWiring& operator=(const ScrollingWiring&) = delete;

    void add_to(app::CommandBodies& bodies);
    // Keeps `pick` from the overlays' close before a run to the run's end; wraps bodies that
    // others add, so it comes after them.
    void follow_picks(app::CommandBodies& bodies);

    scrolling::StderrScrollLog log;
    scrolling::ScrollingCaptureRunner runner;
    app::ScrollingPick pick;

  private:
    CaptureWiring& capture_;
};

}  // namespace tarn::wiring
