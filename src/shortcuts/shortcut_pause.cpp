/*
 * Releases and takes back the global shortcuts around a recording, with a timer on the main thread
 * as the fallback. Each pause call takes a new lease number and starts a timer carrying it, and a
 * timer acts only if its number is still the latest.
 */
#include "shortcuts/shortcut_pause.h"

#include <utility>

#include "base/format.h"

namespace tarn::shortcuts {

Status ShortcutPause::pause() {
    const uint64_t lease = ++lease_;
    deps_.main_thread.run_on_main_after(deps_.lease, [this, lease] {
        // After a renewal moves the number from 1 to 2, the first timer finds 1 and does nothing.
        if (lease != lease_ || !paused_) return;
        deps_.err(
            "[shortcuts/pause] the page stopped renewing its pause; global shortcuts are back");
        (void)resume();
    });
    // A renewal needs only the new timer; the service is already paused.
    if (paused_) return {};
    // Counted as paused even when releasing some keys failed: resuming must take them all back.
    paused_ = true;
    if (auto paused = deps_.service.set_paused(true); !paused) {
        deps_.err(fmt::format("[shortcuts/pause] {}", paused.error()));
        return paused;
    }
    deps_.err("[shortcuts/pause] global shortcuts paused while a shortcut is recorded");
    return {};
}

Status ShortcutPause::resume() {
    if (!paused_) return {};
    paused_ = false;
    ++lease_;
    if (auto resumed = deps_.service.set_paused(false); !resumed) {
        deps_.err(fmt::format("[shortcuts/pause] not every global shortcut came back: {}",
                              resumed.error()));
        return resumed;
    }
    deps_.err("[shortcuts/pause] global shortcuts resumed");
    return {};
}

}  // namespace tarn::shortcuts
