/*
 * Ties the screen, the window system and the clock to the capture commands, along with the folders
 * they use and the intake. Members are built in the header's order, which the commands rely on:
 * they come last and take the others.
 */
#include "wiring/capture_wiring.h"

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "app/settings_file.h"

namespace tarn::wiring {

CaptureWiring::CaptureWiring(const AppContext& app_context, HostWiring& host,
                             ServicesWiring& services)
    : context{screen, window_system, clock},
      main_window_on_screen([this, &host] {
          // The window is looked up at each call; without one the answer is false and the server
          // is not asked.
          const auto window = host.host.x11_window(std::string(app::kMainWindowLabel));
          return window && main_window_shown.shown(*window);
      }),
      intake(app_context.folders.app_local_data / "library" / capture::kIntakeFolderName, clock),
      commands({context,
                host.host,
                services.clipboard,
                sleeper,
                clock,
                {app_context.folders.temp_captures, app_context.folders.app_local_data / "library"},
                main_window_on_screen,
                [&services, &app_context] {
                    // The settings' folder, the capture folder the editor encodes through, and
                    // any folder the user answered in the save dialog.
                    std::vector<std::filesystem::path> folders =
                        services.file_scope.allowed_file_folders();
                    // The list is put together at each call, so a folder the file scope gains
                    // later is included.
                    folders.emplace_back(app::configured_save_path());
                    folders.push_back(app_context.folders.temp_captures);
                    return folders;
                },
                [] { return app::load_auto_save_settings(); },
                &intake,
                &host.capture_gate}) {}

app::Reply CaptureWiring::capture_screen(
    const app::CaptureScreenArgs& args, platform::linux_desktop::FreedMemoryRelease& freed_memory) {
    // Asked for before the capture runs, so one that fails is covered too.
    freed_memory.soon();
    return commands.capture_screen(args);
}

}  // namespace tarn::wiring
