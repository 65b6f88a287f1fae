/*
 * Turns the result of asking for the per-user instance into a held instance, an exit code, or
 * neither. Neither means the claim itself failed: the caller goes on without an instance, so this
 * failure does not stop the launch.
 */
#include "platform/linux/instance_claim.h"

#include <cstdio>
#include <system_error>

namespace tarn::platform::linux_desktop {
namespace {

// The non-throwing overload is used so that a directory that cannot be read, for example after it
// was deleted, gives an empty string.
std::string working_directory() {
    std::error_code error;
    auto path = std::filesystem::current_path(error);
    return error ? std::string() : path.string();
}

}  // namespace

InstanceClaim claim_instance(const std::filesystem::path& socket,
                             const std::vector<std::string>& args, int startup_failure,
                             HandoverTimeouts timeouts) {
    InstanceClaim claim;
    auto acquired = SingleInstance::acquire(socket, {args, working_directory()}, timeouts);
    if (!acquired) {
        std::fprintf(stderr, "[startup] single instance unavailable: %s\n",
                     acquired.error().c_str());
    } else if (acquired->outcome == Acquired::Outcome::handed_over) {
        claim.exit_code = 0;
    } else if (acquired->outcome == Acquired::Outcome::handover_failed) {
        std::fprintf(stderr, "[startup] %s\n", acquired->failure.c_str());
        claim.exit_code = startup_failure;
    } else {
        claim.instance = std::move(acquired->instance);
    }
    return claim;
}

}  // namespace tarn::platform::linux_desktop
