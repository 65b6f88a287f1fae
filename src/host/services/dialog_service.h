#pragma once

#include <filesystem>

#include "host/dialogs.h"
#include "host/file_scope.h"
#include "host/service_registry.h"
#include "host/services/window_service.h"

namespace tarn::host::services {

// dialog.save / dialog.ask / dialog.message. A file the user picks in the save dialog joins the
// file-access scope for the rest of the run, so the page may write the picture there. A save
// dialog asked with a bare file name, or with none, starts in `downloads` (made when missing),
// never in whatever folder the program was started from. A message box passes through `hold`
// first, so that one about a capture that ended waits while another selection has the screen.
void register_dialog_service(ServiceRegistry& registry, Dialogs& dialogs, FileScope& scope,
                             std::filesystem::path downloads, HoldForward hold = {});

}  // namespace tarn::host::services
