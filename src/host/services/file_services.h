#pragma once

#include "host/service_registry.h"
#include "host/services/fs_service.h"
#include "host/services/path_service.h"
#include "host/task_runtime.h"

namespace tarn::host::services {

// The fs.* and path.* commands. Their work grows with the paths and files they are given, so
// they run on `file_work`, whose one worker keeps them in the order the pages asked.
void register_file_services(ServiceRegistry& registry, const FsService& fs, const PathService& path,
                            TaskRuntime& file_work);

}  // namespace tarn::host::services
