// What lies under a point: the window, and the elements the accessibility search finds in it.
// The searches run in a helper process beside this program.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "app/command_bodies.h"
#include "element_detection/accessibility_client.h"
#include "element_detection/elements_at_point.h"
#include "element_detection/window_at_point.h"
#include "element_detection/window_candidate.h"
#include "overlay/selection_session.h"
#include "platform/linux/spawned_helper.h"
#include "platform/x11/x11_window_lookup.h"
#include "wiring/capture_wiring.h"

namespace tarn::wiring {

struct ElementDetectionWiring {
    // `program`: the helper is looked for beside it.
    ElementDetectionWiring(CaptureWiring& capture, overlay::SelectionState& selection_state,
                           const std::filesystem::path& program);
    ElementDetectionWiring(const ElementDetectionWiring&) = delete;
    ElementDetectionWiring& operator=(const ElementDetectionWiring&) = delete;

    // The window and element search, its accessibility answer given `timeout`.
    element_detection::DetectAtPoint detect_with_timeout(std::chrono::milliseconds timeout);
    void add_to(app::CommandBodies& bodies);

    platform::x11::X11WindowLookup window_lookup;
    const element_detection::WindowAtPointDeps window_at_point_deps;
    platform::linux_desktop::SpawnedHelper accessibility_helper;
    element_detection::AccessibilityClient accessibility;
    const element_detection::ElementsAtPointDeps click_elements_deps;
    const element_detection::ElementsAtPointDeps hover_elements_deps;
    // The native selector's.
    element_detection::DetectedCandidates selector_candidates;
    overlay::SelectionState& selection_state;
};

}  // namespace tarn::wiring
