#pragma once

#include <filesystem>
#include <functional>

#include "host/events.h"
#include "host/service_registry.h"
#include "host/services/resource_table.h"
#include "host/task_runtime.h"
#include "host/updater/updater.h"

namespace tarn::host::updater {

inline constexpr const char* kProgressEvent = "updater://progress";

// Starts the installed program again; called on a worker thread once an update is in place,
// with the path that now holds the new program.
using RestartFn = std::function<void(const std::filesystem::path& program)>;

// updater.check {timeout} answers null or {rid, version, currentVersion, date, body}; the rid is a
// resource, so the page's resources.close releases it. updater.download_and_install {rid}
// reports "updater://progress" events, answers null once the update is installed, then
// restarts. Both run on `runtime`, never on the calling thread.
void register_updater_service(ServiceRegistry& registry, const Updater& updater,
                              TaskRuntime& runtime, Events& events,
                              services::ResourceTable& resources, RestartFn restart);

}  // namespace tarn::host::updater
