#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/command_bodies.h"
#include "app/settings_file.h"
#include "base/result.h"
#include "host/dialogs.h"
#include "host/windows.h"
#include "platform/login_items.h"

namespace tarn::app {

// The bodies of the commands that belong to the application shell: identity, settings, the
// save-folder picker, the first launch's capture request, quitting and the tray.
class AppCommands {
  public:
    struct Deps {
        host::Windows& windows;
        host::Dialogs& dialogs;
        platform::LoginItems& login_items;
        // Ends the event loop with exit code 0.
        std::function<void()> quit;
        // This process's own command line, program path first.
        std::vector<std::string> args;
        // Where settings.json lives; resolved again at every call.
        std::function<Result<std::filesystem::path>()> settings_file = settings_path;
        // Dates the name a damaged settings file is kept under.
        std::function<std::chrono::system_clock::time_point()> now = std::chrono::system_clock::now;
        // Whether a tray host shows the icon now.
        std::function<bool()> tray_shown = [] { return true; };
    };

    explicit AppCommands(Deps deps) : deps_(std::move(deps)) {}

    Reply quit_app();
    Reply get_app_info();
    Reply get_settings();
    Reply save_settings(const base::Json& settings);
    // Renames a settings file that get_settings cannot answer from to a dated name beside it, so
    // the defaults can be saved without losing it; answers the new path, or null without a file.
    Reply set_aside_damaged_settings();
    void select_save_folder(std::function<void(Reply)> resolve);
    Reply take_initial_capture_mode();
    // Hides the main window to the tray, or minimizes it where no tray shows the icon.
    Reply close_main_window_to_background();
    // Whether a tray host shows the icon: {"shown": bool}, so Settings can say why closing
    // minimizes the window instead of hiding it to the tray.
    Reply get_tray_status();
    Reply start_macos_region_drag_tracking(const ScreenPoint& start);

    // Wires every body above into the router's table.
    void add_to(CommandBodies& bodies);

  private:
    Deps deps_;
    // Hands the first launch's capture request to the page once per process.
    std::atomic<bool> initial_capture_mode_taken_{false};
};

// The window-at-point commands: one log line, then `lookup`.
std::function<Reply(const ScreenPoint&)> with_point_log(
    std::function<Reply(const ScreenPoint&)> lookup);

}  // namespace tarn::app
