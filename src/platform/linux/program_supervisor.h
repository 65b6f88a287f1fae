// The launcher's watch over the program proper: a run that something killed, such as the web
// engine aborting the process, is started again, so the program comes back by itself.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/restart_policy.h"

namespace tarn::platform::linux_desktop {

// The arguments a restarted run gets: the first run's, less a capture request, which that run
// has taken already.
std::vector<std::string> restart_args(const std::vector<std::string>& args);

// Runs `program` with `args` (program path first) as a child and waits for it; SIGTERM, SIGINT
// and SIGHUP are passed on to it, and it ends with this process. A run that ended by a signal is
// started again as `policy` says. Answers the exit code of the last run, as a shell reports it.
int supervise_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                      RestartPolicy policy = RestartPolicy());

}  // namespace tarn::platform::linux_desktop
