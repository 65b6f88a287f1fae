#include "wiring/web_process_wiring.h"

#include "app/tray_menu.h"
#include "base/format.h"

namespace tarn::wiring {

WebProcessWiring::WebProcessWiring(
    HostWiring& host, DiagnosticsWiring& diagnostics, SelectionWiring& selection,
    host::gtk::GtkDialogs& dialogs, host::TaskRuntime& runtime,
    std::function<app::Reply(const app::CaptureScreenArgs&)> capture_screen,
    std::function<void()> bring_back_main_window)
    : host_(host),
      dialogs_(dialogs),
      deps_{host.main_page_events, host.quit, diagnostics.recorder(),
            [&host, &selection] {
                // After the host has renewed the views, outside the signal that told of the loss.
                host.host.run_on_main([&selection] { selection.end_after_web_process_loss(); });
            },
            app::write_stderr_line},
      without_pages_{
          runtime, std::move(capture_screen), std::move(bring_back_main_window),
          [this](const std::string& title, const std::string& text) { tell_user(title, text); },
          app::write_stdout_line, app::write_stderr_line} {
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
    tell_user(app::kPagesGivenUpTitle, app::pages_given_up_text(step.losses_in_a_row));
    // What waits for the main page, and whatever comes for it later, is done without it.
    host_.main_page_events.give_up([this](const std::string& event, const std::string& payload) {
        app::on_event_without_pages(without_pages_, event, payload);
    });
}

void WebProcessWiring::tell_user(const std::string& title, const std::string& text) {
    host::MessageDialogOptions options;
    options.title = title;
    options.message = text;
    options.kind = host::MessageKind::error;
    options.parent = "main";
    // Not inside the signal that told of a loss, nor off the main thread.
    host_.host.run_on_main([this, options] { dialogs_.message(options, [] {}); });
}

}  // namespace tarn::wiring
