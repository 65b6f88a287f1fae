#pragma once

#include <functional>
#include <string>

#include "host/service_registry.h"

namespace tarn::host::services {

struct AppIdentity {
    std::string name;
    std::string version;
    std::string identifier;
};

// The application's identity for the pages, and the process restart.
void register_app_services(ServiceRegistry& registry, AppIdentity identity,
                           std::function<void()> restart);

}  // namespace tarn::host::services
