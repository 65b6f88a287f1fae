// A region capture that could not start says why in a message box: a full captures folder, say;
// the key would otherwise seem to do nothing. Safe from any thread.
#pragma once

#include <functional>
#include <string>

#include "host/gtk/gtk_dialogs.h"
#include "host/gtk/gtk_host.h"

namespace tarn::wiring {

using TellRegionFailure = std::function<void(const std::string&)>;

TellRegionFailure region_failure_box(host::gtk::GtkHost& host, host::gtk::GtkDialogs& dialogs);

}  // namespace tarn::wiring
