#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"

namespace tarn::platform::linux_desktop {

// What a second launch hands to the running instance.
struct SecondLaunch {
    std::vector<std::string> args;
    std::string working_directory;
};

// One running instance per user: the first process listens on a Unix socket in the user's
// runtime folder; a later one hands its command line over and ends.
class SingleInstance {
public:
    using Handler = std::function<void(SecondLaunch)>;

    // Becomes the running instance, or hands `launch` to the one that runs and returns nullptr.
    static Result<std::unique_ptr<SingleInstance>> acquire(const std::filesystem::path& socket_path,
                                                           const SecondLaunch& launch);

    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Starts delivering second launches to `handler`, on the listener's own thread.
    void listen(Handler handler);

private:
    SingleInstance(int listen_fd, std::filesystem::path path);
    void serve();

    int listen_fd_;
    int wake_fds_[2] = {-1, -1};
    std::filesystem::path path_;
    Handler handler_;
    std::thread thread_;
};

// $XDG_RUNTIME_DIR/com.tarn.screenshot.sock, or a private folder of the user's in /tmp.
Result<std::filesystem::path> default_socket_path();

// Reads one framed message from a connected peer; refuses peers of another user.
Result<SecondLaunch> decode_second_launch(const std::string& message);
std::string encode_second_launch(const SecondLaunch& launch);

}  // namespace tarn::platform::linux_desktop
