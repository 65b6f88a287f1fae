#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/helper_process.h"

namespace tarn::platform::linux_desktop {

// A helper program run as a child process: its standard input and output are pipes to us, its
// standard error is ours. It is ended (SIGKILL) when started afresh and on destruction.
class SpawnedHelper final : public HelperProcess {
  public:
    SpawnedHelper(std::filesystem::path program, std::vector<std::string> args = {});
    ~SpawnedHelper() override;
    SpawnedHelper(const SpawnedHelper&) = delete;
    SpawnedHelper& operator=(const SpawnedHelper&) = delete;

    Status start() override;
    Status write_line(const std::string& line) override;
    Result<std::optional<std::string>> read_line(
        std::chrono::steady_clock::time_point until) override;

  private:
    void stop();

    std::filesystem::path program_;
    std::vector<std::string> args_;
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    std::string pending_;
};

}  // namespace tarn::platform::linux_desktop
