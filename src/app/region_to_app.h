#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/command_bodies.h"
#include "base/clock.h"
#include "base/result.h"
#include "capture/frozen_region.h"
#include "capture/raw_capture.h"
#include "host/events.h"
#include "host/windows.h"

namespace tarn::app {

struct RegionToAppDeps {
    // True once per selection session: the first to ask hands its region over.
    std::function<Result<bool>()> claim_session_publish;
    // The session's frozen monitor pictures, which the user selected on; read while it runs.
    std::function<Result<std::vector<capture::FrozenMonitor>>()> frozen_pictures;
    // Ends the session: the overlays are off the screen when it returns.
    std::function<Status()> end_selector_session;
    // A picture's data form as "capture_region" answers it, with its clipboard copy.
    std::function<Reply(capture::RawCapture, bool copy_to_cb)> region_png_of;
    // "capture_region"'s capture of the screen as it is now: the data form's JSON text, or the
    // error text. Only where no frozen picture is at hand.
    std::function<Reply(const RegionArgs&)> capture_region_png;
    // Held for the main page while it loads, like every capture it takes in.
    host::Events& events;
    host::Windows& windows;
    base::Sleeper& sleeper;
    std::function<void(const std::string&)> err_line;
};

// "capture_region_to_app": the selected region of a session, composed from the frozen pictures
// it was selected on (the screen, once the overlays are gone, where there are none), sent to the
// pages as "native-screenshot-captured", then the main window shown. Of several requests of one
// session only the first captures; the others answer null.
Reply capture_region_to_app(const RegionToAppDeps& deps, const RegionArgs& args);

}  // namespace tarn::app
