#include "wiring/host_wiring.h"

#include <cstdio>
#include <filesystem>

#include "app/app_config.h"
#include "app/main_window.h"
#include "app/page_message_sizes.h"
#include "app/settings_file.h"
#include "app/tray_icon.h"
#include "app/tray_menu.h"
#include "platform/linux/xdg_folders.h"
#include "wiring/replies.h"

namespace tarn::wiring {
namespace {

host::gtk::HostOptions host_options(const AppContext& context) {
    host::gtk::HostOptions options;
    options.page_scheme = std::string(app::kSchemes.pages);
    options.asset_scheme = std::string(app::kSchemes.assets);
    options.channel_scheme = std::string(app::kSchemes.channel);
    options.message_limits = app::page_message_limits();
    // The pages' local storage (the saved colours among it) beside the library, for this user
    // alone; without such a folder nothing of it outlives the run.
    const auto web_data = context.folders.app_local_data / "webview";
    if (auto made = platform::linux_desktop::ensure_private_folder(web_data); made) {
        options.data_directory = web_data.string();
    } else {
        std::fprintf(stderr, "[startup] the pages' data will not be kept: %s\n",
                     made.error().c_str());
    }
    // Beside the program, as its other helpers are.
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        options.web_extensions_directory = (program.parent_path() / "web-extensions").string();
    return options;
}

}  // namespace

HostWiring::HostWiring(const AppContext& context)
    : host(host_options(context)),
      main_page_events(host, app::kMainPageCaptureEvents),
      quit({.page_events = main_page_events,
            .main_thread = host,
            .quit = [this] { host.quit(); },
            .err = app::write_stderr_line,
            .settle_taken_requests =
                [this] {
                    if (settle_launches) settle_launches();
                }}) {
    if (auto icon = host.set_default_window_icon(app::tray_icon_pixels()); !icon) {
        std::fprintf(stderr, "%s\n", icon.error().c_str());
    }
    host.set_page_handler([&context](const std::string& uri) { return context.pages->serve(uri); });
    // A page loaded anew holds no pause of the global shortcuts.
    host.set_load_start_handler([this](const std::string& label) {
        if (label != app::kMainWindow.label) return;
        main_page_events.page_loading();
        if (on_main_page_load) on_main_page_load();
    });
    host.set_close_request_handler([this](const std::string& label) {
        return app::on_close_requested(
            host, label, [] { return app::minimize_to_tray_enabled(); }, tray_shown,
            [this] { quit.request_quit(); });
    });
    // Only windows kept ready for a selection are left: nothing is there to answer any more.
    host.set_all_windows_gone_handler([this] { quit.main_window_gone(); });
}

Status HostWiring::open_main_window() {
    return host.create(main_window_spec());
}

void HostWiring::add_to(app::CommandBodies& bodies) {
    bodies.main_page_ready_to_quit = [this](const app::CallingWindow& window) {
        return null_or_error(quit.page_ready_to_quit(window.label));
    };
}

}  // namespace tarn::wiring
