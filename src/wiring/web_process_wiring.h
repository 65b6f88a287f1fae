// When the pages' shared web process dies, the host renews the views; this tells the program.
#pragma once

#include "app/web_process_gone.h"
#include "app/web_process_recovery.h"
#include "host/gtk/gtk_dialogs.h"
#include "wiring/diagnostics_wiring.h"
#include "wiring/host_wiring.h"
#include "wiring/selection_wiring.h"

namespace tarn::wiring {

class WebProcessWiring {
  public:
    WebProcessWiring(HostWiring& host, DiagnosticsWiring& diagnostics, SelectionWiring& selection,
                     host::gtk::GtkDialogs& dialogs);
    WebProcessWiring(const WebProcessWiring&) = delete;
    WebProcessWiring& operator=(const WebProcessWiring&) = delete;

  private:
    // Renews the pages when the recovery's pace says, or tells the user they stay closed.
    void recover();

    HostWiring& host_;
    host::gtk::GtkDialogs& dialogs_;
    const app::WebProcessGoneDeps deps_;
    app::WebProcessRecovery recovery_;
};

}  // namespace tarn::wiring
