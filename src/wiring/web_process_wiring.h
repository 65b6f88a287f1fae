// When the pages' shared web process dies, the host renews the views; this tells the program.
#pragma once

#include <functional>

#include "app/captures_without_pages.h"
#include "app/web_process_gone.h"
#include "app/web_process_recovery.h"
#include "host/gtk/gtk_dialogs.h"
#include "wiring/diagnostics_wiring.h"
#include "wiring/host_wiring.h"
#include "wiring/selection_wiring.h"

namespace tarn::wiring {

class WebProcessWiring {
  public:
    // `capture_screen` is the body of "capture_screen", run on `runtime` for the captures that
    // still work once the pages stay closed.
    WebProcessWiring(HostWiring& host, DiagnosticsWiring& diagnostics, SelectionWiring& selection,
                     host::gtk::GtkDialogs& dialogs, host::TaskRuntime& runtime,
                     std::function<app::Reply(const app::CaptureScreenArgs&)> capture_screen,
                     std::function<void()> bring_back_main_window);
    WebProcessWiring(const WebProcessWiring&) = delete;
    WebProcessWiring& operator=(const WebProcessWiring&) = delete;

  private:
    // Renews the pages when the recovery's pace says, or tells the user they stay closed.
    void recover();
    // A message box over the main window, from any thread.
    void tell_user(const std::string& title, const std::string& text);

    HostWiring& host_;
    host::gtk::GtkDialogs& dialogs_;
    const app::WebProcessGoneDeps deps_;
    const app::CapturesWithoutPagesDeps without_pages_;
    app::WebProcessRecovery recovery_;
};

}  // namespace tarn::wiring
