/*
 * Builds the hotkey handlers and one registration context, which the page commands, refresh and
 * the watchdog thread all work with. A key press reaches a handler, which takes a capture or calls
 * region_start.
 */
#include "wiring/shortcuts_wiring.h"

#include <memory>

#include "app/settings_file.h"
#include "base/clock.h"
#include "shortcuts/output.h"

namespace tarn::wiring {

// context takes global_shortcuts, lock and failures, so the header declares those before it.
// watchdog_ is declared last and is therefore destroyed first, while what its thread uses still
// exists.
ShortcutsWiring::ShortcutsWiring(HostWiring& host, CaptureWiring& capture,
                                 host::TaskRuntime& runtime,
                                 platform::linux_desktop::FreedMemoryRelease& freed_memory,
                                 TellRegionFailure tell_region_failure)
    : global_shortcuts(host.host),
      hotkey_handlers({runtime, host.main_page_events, host.host,
                       [&capture, &freed_memory](const app::CaptureScreenArgs& a) {
                           return capture.capture_screen(a, freed_memory);
                       },
                       [this]() -> app::Reply {
                           // Looked up at each press because region_start is set after this
                           // constructor; calling an empty std::function would throw.
                           if (!region_start) return fail(shortcuts::kRegionSelectionUnavailable);
                           return region_start();
                       },
                       shortcuts::write_stderr_line, std::make_shared<base::SystemClock>(),
                       std::move(tell_region_failure), &host.capture_gate}),
      context{global_shortcuts,
              [] { return app::load_capture_hotkeys(); },
              hotkey_handlers.mode_handlers(),
              lock,
              {},
              &failures},
      pause({global_shortcuts, host.host}) {}

Status ShortcutsWiring::start_watchdog(shortcuts::RecordEvent record) {
    // A second call succeeds, keeps the running thread and ignores its own record argument.
    if (watchdog_) return {};
    auto started = shortcuts::WatchdogThread::start(context, std::move(record));
    // watchdog_ stays empty after a failure, so a later call tries again.
    if (!started) return std::move(started).take_error();
    watchdog_ = std::move(*started);
    return {};
}

void ShortcutsWiring::end_pause() {
    (void)pause.resume();
}

Result<std::string> ShortcutsWiring::refresh() {
    return shortcuts::refresh_global_shortcuts(context);
}

void ShortcutsWiring::add_to(app::CommandBodies& bodies) {
    bodies.register_global_shortcuts = [this] {
        return shortcuts::register_global_shortcuts(context);
    };
    // Reads the failure record alone; context points to the same one.
    bodies.get_global_shortcut_failures = [this] {
        return shortcuts::get_global_shortcut_failures(failures);
    };
    bodies.set_global_shortcuts_paused = [this](bool paused) -> app::Reply {
        auto done = paused ? pause.pause() : pause.resume();
        if (!done) return std::move(done).take_error();
        return std::string("null");
    };
}

}  // namespace tarn::wiring
