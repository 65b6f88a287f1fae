// What the pages and their permissions need, built before the event loop starts.
#pragma once

#include <memory>

#include "base/result.h"
#include "host/file_scope.h"
#include "host/page_protocol.h"
#include "host/permissions.h"
#include "host/windows.h"

namespace tarn::wiring {

struct AppContext {
    std::unique_ptr<host::PageProtocol> pages;
    host::AccessList access;
    host::KnownFolders folders;
};

// Built on a short-lived thread with a large stack, as the embedded tables are decoded there.
Result<AppContext> build_app_context();

host::WindowSpec main_window_spec();

}  // namespace tarn::wiring
