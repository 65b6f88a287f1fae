// When the pages' shared web process dies, the host renews the views; this tells the program.
#pragma once

#include "app/web_process_gone.h"
#include "wiring/diagnostics_wiring.h"
#include "wiring/host_wiring.h"
#include "wiring/selection_wiring.h"

namespace tarn::wiring {

class WebProcessWiring {
  public:
    WebProcessWiring(HostWiring& host, DiagnosticsWiring& diagnostics, SelectionWiring& selection);
    WebProcessWiring(const WebProcessWiring&) = delete;
    WebProcessWiring& operator=(const WebProcessWiring&) = delete;

  private:
    const app::WebProcessGoneDeps deps_;
};

}  // namespace tarn::wiring
