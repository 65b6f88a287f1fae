#pragma once

#include <functional>
#include <string>

#include "app/command_bodies.h"
#include "base/clock.h"
#include "base/result.h"
#include "host/events.h"
#include "host/windows.h"

namespace tarn::app {

struct RegionToAppDeps {
    // True once per selection session: the first to ask hands its region over.
    std::function<Result<bool>()> claim_session_publish;
    // Ends the session: the overlays are off the screen when it returns.
    std::function<Status()> end_selector_session;
    // "capture_region"'s capture: the data form's JSON text, or the error text.
    std::function<Reply(const RegionArgs&)> capture_region_png;
    host::Events& events;
    host::Windows& windows;
    base::Sleeper& sleeper;
    std::function<void(const std::string&)> err_line;
};

// "capture_region_to_app": the selected region of a session, captured once the overlays are
// gone, sent to the pages as "native-screenshot-captured", then the main window shown. Of several
// requests of one session only the first captures; the others answer null.
Reply capture_region_to_app(const RegionToAppDeps& deps, const RegionArgs& args);

}  // namespace tarn::app
