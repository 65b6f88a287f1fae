// The host services the pages call by name: files and paths within their scope, the clipboard,
// pictures, dialogs, events, windows and the program itself.
#pragma once

#include "host/file_scope.h"
#include "host/gtk/gtk_clipboard.h"
#include "host/gtk/gtk_dialogs.h"
#include "host/service_registry.h"
#include "host/services/fs_service.h"
#include "host/services/path_service.h"
#include "host/services/resource_table.h"
#include "host/task_runtime.h"
#include "wiring/app_context.h"
#include "wiring/host_wiring.h"

namespace tarn::wiring {

struct ServicesWiring {
    ServicesWiring(const AppContext& context, HostWiring& host);
    ServicesWiring(const ServicesWiring&) = delete;
    ServicesWiring& operator=(const ServicesWiring&) = delete;

    // Ends the main loop; the program then starts itself anew.
    void restart();

    host::FileScope file_scope;
    host::services::FsService fs;
    host::services::PathService path;
    // The file and path commands and the byte channel, one at a time and off the main loop.
    // Finished before the units they use go (see main).
    host::ThreadPoolRuntime file_work{1};
    bool restart_requested = false;
    host::gtk::GtkClipboardService clipboard;
    host::services::ResourceTable resources;
    host::ServiceRegistry registry;
    host::gtk::GtkDialogs dialogs;

  private:
    HostWiring& host_;
};

}  // namespace tarn::wiring
