#pragma once

#include <functional>
#include <string>

#include "host/service_registry.h"
#include "host/windows.h"

namespace tarn::host::services {

// Keeps what a page asks of window `label` for later, answering true, when it must not come
// forward now; false: it is done at once.
using HoldForward = std::function<bool(const std::string& label, std::function<void()> later)>;

// The window commands a page may use on its own window. Its show, unminimize and focus pass
// through `hold` first.
void register_window_service(ServiceRegistry& registry, Windows& windows, HoldForward hold = {});

}  // namespace tarn::host::services
