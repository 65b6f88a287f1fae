// The program as it is started. A second launch hands its command line to the running instance
// and ends here, before any of the desktop's toolkits is loaded; the first becomes the instance,
// starts the program proper beside it, which takes over the instance's socket, and starts it again
// should something kill it.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line_info.h"
#include "platform/linux/instance_claim.h"
#include "platform/linux/program_supervisor.h"

namespace {

namespace linux_desktop = tarn::platform::linux_desktop;

constexpr int kStartupFailure = 101;
constexpr const char* kProgramName = "tarn-screenshot-app";

// The program proper lies beside this launcher.
std::filesystem::path program_beside_launcher(const char* argv0) {
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) self = std::filesystem::absolute(argv0, error);
    return self.parent_path() / kProgramName;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    // Answered here, before a running instance is asked or the program proper starts.
    switch (tarn::app::info_request(args)) {
        case tarn::app::InfoRequest::help:
            std::fputs(tarn::app::usage_text("tarn-screenshot").c_str(), stdout);
            return 0;
        case tarn::app::InfoRequest::version:
            std::puts(tarn::app::version_text().c_str());
            return 0;
        case tarn::app::InfoRequest::none:
            break;
    }
    if (auto error = tarn::app::command_line_error(args, "tarn-screenshot")) {
        std::fputs(error->c_str(), stderr);
        return tarn::app::kUsageError;
    }
    std::unique_ptr<linux_desktop::SingleInstance> instance;
    if (auto socket = linux_desktop::default_socket_path()) {
        // Without the instance the program proper tries once more and carries on without it.
        auto claim = linux_desktop::claim_instance(*socket, args, kStartupFailure);
        if (claim.exit_code) return *claim.exit_code;
        if (claim.instance) {
            instance = std::move(claim.instance);
            instance->hand_down();
        }
    }
    // The instance's socket stays open here across restarts of the program proper.
    return linux_desktop::supervise_program(program_beside_launcher(argv[0]), args);
}
