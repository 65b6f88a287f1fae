/*
 * Reads the login registration first and calls enable or disable only when it differs from the
 * wanted state. The first call to fail ends the work, and its error goes back behind a prefix
 * naming the step.
 */
#include "app/launch_at_login.h"

#include <cstdio>

#include "base/format.h"

namespace tarn::app {

Status apply_launch_at_login(platform::LoginItems& login_items, bool wanted) {
    auto enabled = login_items.is_enabled();
    if (!enabled) {
        return fail(fmt::format("Failed to read launch-at-login state: {}", enabled.error()));
    }
    // Already as wanted: nothing is changed or logged.
    if (*enabled == wanted) return {};
    if (wanted) {
        if (auto done = login_items.enable(); !done) {
            return fail(fmt::format("Failed to enable launch at login: {}", done.error()));
        }
        std::fprintf(stderr, "[startup] launch at login enabled\n");
    } else {
        if (auto done = login_items.disable(); !done) {
            return fail(fmt::format("Failed to disable launch at login: {}", done.error()));
        }
        std::fprintf(stderr, "[startup] launch at login disabled\n");
    }
    return {};
}

}  // namespace tarn::app
