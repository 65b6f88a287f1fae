#pragma once

#include "host/service_registry.h"
#include "host/services/fs_service.h"
#include "host/services/path_service.h"

namespace tarn::host::services {

void register_file_services(ServiceRegistry& registry, const FsService& fs,
                            const PathService& path);

}  // namespace tarn::host::services
