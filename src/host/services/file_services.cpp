/*
 * Puts the fs.* and path.* commands into the registry, as small handlers that pass the call's
 * arguments to a member of one of the two services and return its answer. The handlers hold
 * references to those services, so both must live as long as the registry can still run a handler.
 */
#include "host/services/file_services.h"

namespace tarn::host::services {

void register_file_services(ServiceRegistry& registry, const FsService& fs, const PathService& path,
                            TaskRuntime& file_work) {
    using FsCommand = Result<base::Json> (FsService::*)(const base::Json&) const;
    const std::pair<const char*, FsCommand> fs_commands[] = {
        {"fs.exists", &FsService::exists},
        {"fs.mkdir", &FsService::mkdir},
        {"fs.read_dir", &FsService::read_dir},
        {"fs.read_file", &FsService::read_file},
        {"fs.stat", &FsService::stat},
        {"fs.write_file", &FsService::write_file},
        {"fs.remove", &FsService::remove},
        {"fs.rename", &FsService::rename},
        {"fs.write_file_pieces", &FsService::write_file_pieces},
    };
    for (const auto& [name, command] : fs_commands) {
        // `command` is copied into the handler, because the table is a local array that is gone by
        // the time a call arrives.
        registry.add_on(file_work, name, [&fs, command](const ServiceCall& call) {
            return (fs.*command)(call.args);
        });
    }
    registry.add_on(file_work, "path.resolve_directory",
                    [&path](const ServiceCall& call) { return path.resolve_directory(call.args); });
    registry.add_on(file_work, "path.join",
                    [&path](const ServiceCall& call) { return path.join(call.args); });
}

}  // namespace tarn::host::services
