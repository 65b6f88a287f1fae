// Updates: checked, downloaded and verified on the task runtime; an installed one restarts us.
#pragma once

#include <filesystem>

#include "base/result.h"
#include "host/task_runtime.h"
#include "host/updater/soup_http_client.h"
#include "host/updater/updater.h"
#include "wiring/host_wiring.h"
#include "wiring/services_wiring.h"

namespace tarn::wiring {

struct UpdaterWiring {
    // `program_file`: the installed program an update replaces, read before one can.
    explicit UpdaterWiring(const Result<std::filesystem::path>& program_file);
    UpdaterWiring(const UpdaterWiring&) = delete;
    UpdaterWiring& operator=(const UpdaterWiring&) = delete;

    void register_service(ServicesWiring& services, host::TaskRuntime& runtime, HostWiring& host);

    host::updater::SoupHttpClient http;
    host::updater::Updater updater;
};

}  // namespace tarn::wiring
