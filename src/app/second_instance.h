#pragma once

#include <string>
#include <vector>

#include "app/capture_gate.h"
#include "host/events.h"
#include "host/windows.h"

namespace tarn::app {

// A second launch's command line: a capture request becomes "shortcut-triggered" for the pages;
// anything else brings the main window back. A capture asked for while a selection is open is
// turned away by `gate`.
void on_second_instance(host::Events& events, host::Windows& windows,
                        const std::vector<std::string>& args, const CaptureGate& gate = {});

}  // namespace tarn::app
