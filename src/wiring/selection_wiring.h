// Region, window and scrolling selection: the overlay sessions on the frozen screen, the hover
// highlight, the native selector, and the hand-over of a selected region to the pages.
#pragma once

#include <atomic>

#include "app/command_bodies.h"
#include "app/region_to_app.h"
#include "element_detection/native_selector_runner.h"
#include "host/task_runtime.h"
#include "overlay/hover_detection.h"
#include "overlay/region_selection_starter.h"
#include "overlay/selection_session.h"
#include "wiring/capture_wiring.h"
#include "wiring/element_detection_wiring.h"
#include "wiring/host_wiring.h"
#include "wiring/region_failure_box.h"

namespace tarn::wiring {

class SelectionWiring {
  public:
    SelectionWiring(overlay::SelectionState& state, HostWiring& host, CaptureWiring& capture,
                    ElementDetectionWiring& detection, host::TaskRuntime& runtime,
                    TellRegionFailure tell_region_failure);
    SelectionWiring(const SelectionWiring&) = delete;
    SelectionWiring& operator=(const SelectionWiring&) = delete;

    // The body of "start_region_selection".
    app::Reply start_region_selection();
    void add_to(app::CommandBodies& bodies);

    // Ends the session in progress, if any, and shows the main window: its pages are gone.
    void end_after_web_process_loss();

    // Started by a region session once its overlays are ready.
    overlay::HoverDetectionThread hover_detection;
    element_detection::NativeSelectorRunner native_selector;

  private:
    Status end_session();

    overlay::SelectionState& state_;
    HostWiring& host_;
    CaptureWiring& capture_;
    host::TaskRuntime& runtime_;
    // Events for the main page (a cancel among them) wait for its listeners; the rest go at once.
    const overlay::SessionDeps session_deps_;
    const overlay::RegionSelectionRoutes region_routes_;
    const app::RegionToAppDeps region_to_app_deps_;
    std::atomic<bool> overlays_prepared_{false};
};

}  // namespace tarn::wiring
