// The last of start-up: leftovers of an earlier run swept, then the setup step once the event
// loop is ready (the tray's handlers, launch at login, the window's first state, the hotkey
// watchdog).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/setup_app.h"
#include "app/tray_menu.h"
#include "base/result.h"
#include "wiring/app_commands_wiring.h"
#include "wiring/capture_wiring.h"
#include "wiring/diagnostics_wiring.h"
#include "wiring/host_wiring.h"
#include "wiring/scrolling_wiring.h"
#include "wiring/shortcuts_wiring.h"
#include "wiring/tray_first.h"

namespace tarn::wiring {

// Frozen pictures of the screen and capture files an earlier run could not delete, gone before a
// session can make new ones: the folder is in memory and fills up otherwise.
void sweep_leftover_captures(const std::filesystem::path& temp_captures,
                             const std::filesystem::path& library_images);

class StartupWiring {
  public:
    StartupWiring(TrayFirst& tray, HostWiring& host, host::TaskRuntime& runtime,
                  ShortcutsWiring& shortcuts, CaptureWiring& capture,
                  platform::linux_desktop::FreedMemoryRelease& freed_memory,
                  ScrollingWiring& scrolling, AppCommandsWiring& app_commands,
                  DiagnosticsWiring& diagnostics);
    StartupWiring(const StartupWiring&) = delete;
    StartupWiring& operator=(const StartupWiring&) = delete;

    Status run_setup(host::Windows& windows, const std::vector<std::string>& args);

  private:
    const app::TrayDeps tray_deps_;
    app::SetupSteps setup_;
};

}  // namespace tarn::wiring
