#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "host/windows.h"

namespace tarn::app {

// What the setup step brings up, in its order. Each piece is built elsewhere; the step only
// decides the order and what a failure means.
struct SetupSteps {
    std::function<void()> init_diagnostics;
    std::function<void()> install_panic_hook;
    std::function<Status()> create_tray;
    std::function<Status()> apply_launch_at_login;
    std::function<bool()> minimize_to_tray_enabled;
    std::function<Status()> start_hotkey_watchdog;
    // Whether a tray host shows the icon, asked by a login start; none: it counts as shown.
    std::function<bool()> tray_shown;
};

// Runs once when the event loop is ready. A tray or watchdog failure ends start-up.
Status setup_app(const SetupSteps& steps, host::Windows& windows,
                 const std::vector<std::string>& args);

}  // namespace tarn::app
