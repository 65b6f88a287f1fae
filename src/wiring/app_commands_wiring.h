// The program's own commands (windows, settings, launch at login, quit) and where it is.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_commands.h"
#include "platform/linux/xdg_autostart.h"
#include "wiring/host_wiring.h"
#include "wiring/services_wiring.h"

namespace tarn::wiring {

// The running program's file, or what the command line calls it when that cannot be read.
std::filesystem::path program_path(const char* argv0);

struct AppCommandsWiring {
    AppCommandsWiring(HostWiring& host, ServicesWiring& services,
                      const std::filesystem::path& program, const std::vector<std::string>& args);
    AppCommandsWiring(const AppCommandsWiring&) = delete;
    AppCommandsWiring& operator=(const AppCommandsWiring&) = delete;

    platform::linux_desktop::XdgAutostart autostart;
    app::AppCommands commands;
};

}  // namespace tarn::wiring
