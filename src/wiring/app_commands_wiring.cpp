/*
 * Finds the running program's file and builds the commands that act on the windows, the login item
 * and quitting. The same path goes into the autostart entry, so a login launch runs the file given
 * here with the startup argument.
 */
#include "wiring/app_commands_wiring.h"

#include <cstdio>

#include "app/app_config.h"
#include "app/launch_args.h"
#include "app/launch_at_login.h"
#include "platform/linux/xdg_folders.h"

namespace tarn::wiring {

namespace linux_desktop = platform::linux_desktop;

std::filesystem::path program_path(const char* argv0) {
    auto program = linux_desktop::running_program_path();
    if (program) return *program;
    std::fprintf(stderr, "[startup] %s\n", program.error().c_str());
    return std::filesystem::path(argv0);
}

// autostart is declared before commands and so exists when commands takes it. tray_shown is read
// at each call because it is set later, and an empty one counts as shown. The lambdas keep a
// reference to host, which must outlive them.
AppCommandsWiring::AppCommandsWiring(HostWiring& host, ServicesWiring& services,
                                     const std::filesystem::path& program,
                                     const std::vector<std::string>& args)
    : autostart(linux_desktop::user_folders().config_home, {std::string(app::kIdentifier),
                                                            std::string(app::kLoginItemName),
                                                            program,
                                                            {std::string(app::kStartupArgument)}}),
      commands({.windows = host.host,
                .dialogs = services.dialogs,
                .login_items = autostart,
                .quit = [&host] { host.quit.request_quit(); },
                .args = args,
                .tray_shown = [&host] { return !host.tray_shown || host.tray_shown(); }}) {}

}  // namespace tarn::wiring
