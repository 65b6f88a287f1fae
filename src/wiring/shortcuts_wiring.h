// The global capture hotkeys: their grabs, what each key does, the registration passes, and
// the pause while the settings page records a combination.
#pragma once

#include <functional>
#include <string>

#include "app/command_bodies.h"
#include "base/result.h"
#include "host/task_runtime.h"
#include "host/x11/x11_global_shortcuts.h"
#include "platform/linux/freed_memory.h"
#include "shortcuts/hotkey_handlers.h"
#include "shortcuts/registration.h"
#include "shortcuts/shortcut_pause.h"
#include "shortcuts/watchdog_thread.h"
#include "wiring/capture_wiring.h"
#include "wiring/host_wiring.h"
#include "wiring/region_failure_box.h"

namespace tarn::wiring {

struct ShortcutsWiring {
    ShortcutsWiring(HostWiring& host, CaptureWiring& capture, host::TaskRuntime& runtime,
                    platform::linux_desktop::FreedMemoryRelease& freed_memory,
                    TellRegionFailure tell_region_failure);
    ShortcutsWiring(const ShortcutsWiring&) = delete;
    ShortcutsWiring& operator=(const ShortcutsWiring&) = delete;

    // The hotkey watchdog, from the earliest moment: the service grabs on a thread of its own, so
    // the keys are bound while the windows are still being built. Starting it again does nothing.
    Status start_watchdog(shortcuts::RecordEvent record);
    // Before the units its handlers reach go.
    void stop_watchdog() { watchdog_.reset(); }
    // A page loaded anew holds no pause of the global shortcuts.
    void end_pause();
    Result<std::string> refresh();
    void add_to(app::CommandBodies& bodies);

    // The body of "start_region_selection", set once the selection routes exist; until then a
    // region key answers that the selection is unavailable.
    std::function<app::Reply()> region_start;
    host::x11::X11GlobalShortcuts global_shortcuts;
    shortcuts::HotkeyHandlers hotkey_handlers;
    shortcuts::RegistrationLock lock;
    shortcuts::FailureRecord failures;
    const shortcuts::RegistrationContext context;
    // While the settings page records a combination, the global shortcuts let it through.
    shortcuts::ShortcutPause pause;

  private:
    std::unique_ptr<shortcuts::WatchdogThread> watchdog_;
};

}  // namespace tarn::wiring
