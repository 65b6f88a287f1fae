/*
 * Registers handlers that answer identity questions with values fixed at registration, and one
 * that runs the restart callback.
 */
#include "host/services/app_service.h"

namespace tarn::host::services {

void register_app_services(ServiceRegistry& registry, AppIdentity identity,
                           std::function<void()> restart) {
    const std::pair<const char*, base::Json> answers[] = {
        {"app.name", identity.name},
        {"app.version", identity.version},
        {"app.identifier", identity.identifier},
        {"app.framework_version", "1"},
        {"app.bundle_type", nullptr},
        {"app.supports_multiple_windows", true},
    };
    for (const auto& [name, answer] : answers) {
        // Each handler copies its answer, since the array is gone once registration returns.
        registry.add_sync(name, [answer](const ServiceCall&) -> Result<base::Json> { return answer; });
    }
    registry.add_sync("process.restart", [restart](const ServiceCall&) -> Result<base::Json> {
        // Calling an empty std::function would throw, so a missing callback becomes an error
        // reply.
        if (!restart) return fail("restart is not available");
        restart();
        return base::Json(nullptr);
    });
}

}  // namespace tarn::host::services
