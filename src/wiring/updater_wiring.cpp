/*
 * Builds the updater from the program's configuration and registers its service with the pages'
 * other services. An installed update leads to ServicesWiring::restart.
 */
#include "wiring/updater_wiring.h"

#include <string>

#include "app/app_config.h"
#include "base/format.h"
#include "host/updater/staged_package.h"
#include "host/updater/updater_service.h"

namespace tarn::wiring {
namespace {

host::updater::UpdaterSettings updater_settings(const Result<std::filesystem::path>& program_file) {
    const app::UpdaterConfig config = app::updater_config();
    host::updater::UpdaterSettings settings;
    settings.endpoint = config.endpoint;
    settings.public_key = config.public_key;
    settings.current_version = std::string(app::kVersion);
    // Without a known program file the path keeps its default, while the other settings are still
    // filled in.
    if (program_file) settings.program = *program_file;
    return settings;
}

}  // namespace

// http is declared before updater, which is built on it.
UpdaterWiring::UpdaterWiring(const Result<std::filesystem::path>& program_file)
    : http(fmt::format("{}/{}", app::kProductName, app::kVersion)),
      updater(updater_settings(program_file), http) {
    // What a download killed with the program left beside it.
    if (program_file) host::updater::remove_stale_packages(*program_file);
}

void UpdaterWiring::register_service(ServicesWiring& services, host::TaskRuntime& runtime,
                                     HostWiring& host) {
    host::updater::register_updater_service(
        services.registry, updater, runtime, host.host, services.resources,
        [&services, &host](const std::filesystem::path&) {
            // Updates run on the task runtime, so the restart is posted to the main loop, where
            // the quit it asks for takes place.
            host.host.run_on_main([&services] { services.restart(); });
        });
}

}  // namespace tarn::wiring
