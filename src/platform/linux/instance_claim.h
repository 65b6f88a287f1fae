// What a launch ends with once it asked for the per-user instance: the launcher and the program
// proper ask the same way and act on the same outcomes.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/single_instance.h"

namespace tarn::platform::linux_desktop {

struct InstanceClaim {
    // None when single instance is unavailable: the program then runs on its own.
    std::unique_ptr<SingleInstance> instance;
    // Set when this process ends here: the running instance took the command line, or failed to.
    std::optional<int> exit_code;
};

// Becomes the running instance at `socket`, or hands `args` and the working directory to the one
// that runs: exit code 0 once it took them, `startup_failure` when it did not. A failed handover
// and an unusable socket are told on stderr; with the latter the process runs on its own.
InstanceClaim claim_instance(const std::filesystem::path& socket,
                             const std::vector<std::string>& args, int startup_failure,
                             HandoverTimeouts timeouts = {});

}  // namespace tarn::platform::linux_desktop
