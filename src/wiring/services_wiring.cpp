/*
 * Registers the pages' services in one registry, all from the constructor, and turns a restart
 * into a flag followed by an ordinary quit. The registered callbacks refer to the host and to this
 * object, so both must outlive the registry's use.
 */
#include "wiring/services_wiring.h"

#include <string>

#include "app/app_config.h"
#include "host/services/app_service.h"
#include "host/services/dialog_service.h"
#include "host/services/event_service.h"
#include "host/services/file_services.h"
#include "host/services/image_service.h"
#include "host/services/window_service.h"

namespace tarn::wiring {

// file_scope is declared first because fs is built on it.
ServicesWiring::ServicesWiring(const AppContext& context, HostWiring& host)
    : file_scope(host::default_file_scope(context.folders)),
      fs(context.folders, file_scope),
      path(context.folders),
      clipboard(host.host),
      dialogs(host.host,
              [&host](const std::string& label) { return host.host.native_window(label); }),
      host_(host) {
    // The updater's service is later given this same resources table.
    host::services::register_image_services(registry, resources, clipboard);
    // The lambda is local but captures only the reference to host, so copies of it stay valid
    // after the constructor returns.
    const auto hold = [&host](const std::string& label, std::function<void()> later) {
        return host.forward_after_session.hold(label, std::move(later));
    };
    host::services::register_dialog_service(registry, dialogs, file_scope,
                                            context.folders.downloads, hold);
    // A bare pointer passes no ownership: dialogs must live for as long as the host may use it.
    host.host.set_script_dialogs(&dialogs);
    // What an overlay page hands to the main page (its capture, its cancel) waits for it as well.
    host::services::register_event_service(registry, host.main_page_events);
    host::services::register_window_service(registry, host.host, hold);
    host::services::register_file_services(registry, fs, path, file_work);
    host::services::register_app_services(
        registry,
        {std::string(app::kProductName), std::string(app::kVersion), std::string(app::kIdentifier)},
        [this] { restart(); });
}

void ServicesWiring::restart() {
    // Set before the quit is asked for, so the flag is already true when the main loop ends.
    restart_requested = true;
    // Through the one road out, so the page saves what it holds first.
    host_.quit.request_quit();
}

}  // namespace tarn::wiring
