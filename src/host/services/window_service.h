#pragma once

#include "host/service_registry.h"
#include "host/windows.h"

namespace tarn::host::services {

// The window commands a page may use on its own window.
void register_window_service(ServiceRegistry& registry, Windows& windows);

}  // namespace tarn::host::services
