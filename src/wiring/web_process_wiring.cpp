#include "wiring/web_process_wiring.h"

#include "app/tray_menu.h"
#include "base/format.h"

namespace tarn::wiring {

WebProcessWiring::WebProcessWiring(HostWiring& host, DiagnosticsWiring& diagnostics,
                                   SelectionWiring& selection, host::gtk::GtkDialogs& dialogs)
    : host_(host),
      dialogs_(dialogs),
      deps_{host.main_page_events, host.quit, diagnostics.recorder(),
            [&host, &selection] {
                // After the host has renewed the views, outside the signal that told of the loss.
                host.host.run_on_main([&selection] { selection.end_after_web_process_loss(); });
            },
            app::write_stderr_line} {
    host.host.set_web_process_gone_handler([this](const std::string& reason) {
        app::on_web_process_gone(deps_, reason);
        recover();
    });
}

void WebProcessWiring::recover() {
    const auto step = recovery_.on_loss(app::WebProcessRecovery::Clock::now());
    if (step.renew) {
        host_.host.run_on_main_after(step.pause, [this] {
            recovery_.renewed(app::WebProcessRecovery::Clock::now());
            host_.host.renew_gone_views();
        });
        return;
    }
    if (!step.tell_user) return;
    app::write_stderr_line(fmt::format(
        "[webview] the pages' web process ended {} times in a row; the pages stay closed",
        step.losses_in_a_row));
    host::MessageDialogOptions options;
    options.title = app::kPagesGivenUpTitle;
    options.message = app::pages_given_up_text(step.losses_in_a_row);
    options.kind = host::MessageKind::error;
    options.parent = "main";
    // Not inside the signal that told of the loss.
    host_.host.run_on_main([this, options] { dialogs_.message(options, [] {}); });
}

}  // namespace tarn::wiring
