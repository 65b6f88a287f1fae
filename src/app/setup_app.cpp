/*
 * Runs the start-up steps in a fixed order and skips those that are not set. A tray failure
 * returns before any window is brought up, while a watchdog failure returns after that, with the
 * window or the background start already under way.
 */
#include "app/setup_app.h"

#include <cstdio>

#include "app/launch_args.h"
#include "app/main_window.h"

namespace tarn::app {

Status setup_app(const SetupSteps& steps, host::Windows& windows,
                 const std::vector<std::string>& args) {
    if (steps.init_diagnostics) steps.init_diagnostics();
    if (steps.install_panic_hook) steps.install_panic_hook();
    if (steps.create_tray) {
        if (auto tray = steps.create_tray(); !tray) return tray;
    }
    if (steps.apply_launch_at_login) {
        // Only printed: start-up goes on without the login preference applied.
        if (auto applied = steps.apply_launch_at_login(); !applied) {
            std::fprintf(stderr, "Failed to apply launch-at-login preference: %s\n",
                         applied.error().c_str());
        }
    }
    // The settings file is read here only for a start by the login entry.
    if (launched_at_login(args) && steps.minimize_to_tray_enabled &&
        steps.minimize_to_tray_enabled()) {
        // Reached after the tray step, so an icon set up there is already in place when tray_shown
        // is asked. Without a reader for the preference, a login start shows the window.
        start_in_background(windows, steps.tray_shown);
    } else {
        show_main_window(windows);
    }
    if (steps.start_hotkey_watchdog) {
        if (auto started = steps.start_hotkey_watchdog(); !started) return started;
    }
    return {};
}

}  // namespace tarn::app
