// Scrolling capture: runs on the task runtime, one at a time; Escape and the tray menu cancel it.
#pragma once

#include "app/command_bodies.h"
#include "scrolling/scroll_debug.h"
#include "scrolling/scrolling_capture_runner.h"
#include "wiring/capture_wiring.h"

namespace tarn::wiring {

struct ScrollingWiring {
    explicit ScrollingWiring(CaptureWiring& capture);
    ScrollingWiring(const ScrollingWiring&) = delete;
    ScrollingWiring& operator=(const ScrollingWiring&) = delete;

    void add_to(app::CommandBodies& bodies);

    scrolling::StderrScrollLog log;
    scrolling::ScrollingCaptureRunner runner;

  private:
    CaptureWiring& capture_;
};

}  // namespace tarn::wiring
