#include "wiring/startup_wiring.h"

#include <cstdio>

#include "app/launch_at_login.h"
#include "app/settings_file.h"
#include "capture/temp_capture.h"
#include "overlay/overlay_pictures.h"

namespace tarn::wiring {

void sweep_leftover_captures(const std::filesystem::path& temp_captures,
                             const std::filesystem::path& library_images) {
    if (temp_captures.empty()) return;
    overlay::remove_leftover_overlay_bmps(temp_captures);
    // Only what the library holds already, or what was never whole.
    if (const size_t removed =
            capture::remove_leftover_temp_captures(temp_captures, library_images)) {
        std::fprintf(stderr, "[startup] removed %zu leftover capture files\n", removed);
    }
}

StartupWiring::StartupWiring(TrayFirst& tray, HostWiring& host, host::TaskRuntime& runtime,
                             ShortcutsWiring& shortcuts, CaptureWiring& capture,
                             platform::linux_desktop::FreedMemoryRelease& freed_memory,
                             ScrollingWiring& scrolling, AppCommandsWiring& app_commands,
                             DiagnosticsWiring& diagnostics)
    : tray_deps_{
          .windows = host.host,
          .events = host.main_page_events,
          .tasks = runtime,
          .refresh_global_shortcuts = [&shortcuts] { return shortcuts.refresh(); },
          .capture_screen =
              [&capture, &freed_memory](const app::CaptureScreenArgs& a) {
                  return capture.capture_screen(a, freed_memory);
              },
          .quit = [&host] { host.quit.request_quit(); },
          .cancel_scrolling_capture = [&scrolling] { return scrolling.runner.cancel(); },
      } {
    // The icon is up already: its handlers get the program now.
    setup_.create_tray = [this, &tray] { return tray.attach(tray_deps_); };
    setup_.apply_launch_at_login = [&app_commands] {
        return app::apply_launch_at_login(app_commands.autostart, app::launch_at_startup_enabled());
    };
    setup_.minimize_to_tray_enabled = [] { return app::minimize_to_tray_enabled(); };
    setup_.tray_shown = [&tray] { return tray.shown(); };
    // Running already when the program started it early; then this does nothing.
    setup_.start_hotkey_watchdog = [&shortcuts, &diagnostics] {
        return shortcuts.start_watchdog(diagnostics.recorder());
    };
}

Status StartupWiring::run_setup(host::Windows& windows, const std::vector<std::string>& args) {
    // Every reader falls back quietly; the user hears of the file once, here and in the settings.
    if (auto path = app::settings_path()) {
        if (auto read = app::read_settings_document(*path); !read) {
            std::fprintf(stderr, "[startup] %s; the defaults are used\n", read.error().c_str());
        }
    }
    return app::setup_app(setup_, windows, args);
}

}  // namespace tarn::wiring
