#include "wiring/web_process_wiring.h"

#include "app/tray_menu.h"

namespace tarn::wiring {

WebProcessWiring::WebProcessWiring(HostWiring& host, DiagnosticsWiring& diagnostics,
                                   SelectionWiring& selection)
    : deps_{host.main_page_events, host.quit, diagnostics.recorder(),
            [&host, &selection] {
                // After the host has renewed the views, outside the signal that told of the loss.
                host.host.run_on_main([&selection] { selection.end_after_web_process_loss(); });
            },
            app::write_stderr_line} {
    host.host.set_web_process_gone_handler(
        [this](const std::string& reason) { app::on_web_process_gone(deps_, reason); });
}

}  // namespace tarn::wiring
