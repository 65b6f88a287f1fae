#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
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

// How long each side of a handover waits.
struct HandoverTimeouts {
    // A launching process waits this long, from its connect, for the running instance's answer.
    std::chrono::milliseconds answer{5000};
    // The running instance gives each peer this long, from accept, for its whole message.
    std::chrono::milliseconds message{2000};
};

class SingleInstance;

// The environment variable that carries a handed-down listening socket's descriptor over exec.
inline constexpr const char* kHandedDownSocketVariable = "TARN_INSTANCE_SOCKET_FD";

// What acquire ended with once the socket could be used at all.
struct Acquired {
    enum class Outcome { became_instance, handed_over, handover_failed };
    Outcome outcome;
    // Set when this process became the running instance.
    std::unique_ptr<SingleInstance> instance;
    // Why the running instance did not take the command line: one line for stderr.
    std::string failure;
};

// One running instance per user: the first process listens on a Unix socket in the user's
// runtime folder; a later one hands its command line over and ends.
class SingleInstance {
  public:
    using Handler = std::function<void(SecondLaunch)>;

    // Becomes the running instance, or hands `launch` to the one that runs and waits for its
    // answer. An error means the socket itself is unusable.
    static Result<Acquired> acquire(const std::filesystem::path& socket_path,
                                    const SecondLaunch& launch, HandoverTimeouts timeouts = {});

    // The listening socket of an instance whose process became another program by exec, when
    // its descriptor, named by kHandedDownSocketVariable, is a listening socket at
    // `socket_path`; nothing otherwise, and a descriptor that is not that socket is left alone.
    // The variable is removed, so no later child takes it for its own.
    static std::unique_ptr<SingleInstance> take_handed_down(
        const std::filesystem::path& socket_path, HandoverTimeouts timeouts = {});

    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Starts delivering second launches to `handler`, on the listener's own thread.
    void listen(Handler handler);

    // Returns once every launch answered so far has been handed to the handler: a launcher told
    // its launch was taken may be followed at once by a quit, which must come after it.
    void wait_for_answered_launches();

    // Keeps the listening socket open across an exec and names it in kHandedDownSocketVariable,
    // for the program this process becomes; from now on this object neither closes nor removes
    // it. Only before listen.
    void hand_down();

  private:
    SingleInstance(int listen_fd, std::filesystem::path path, std::chrono::milliseconds message);
    void serve();

    int listen_fd_;
    bool handed_down_ = false;
    std::chrono::milliseconds message_timeout_;
    int wake_fds_[2] = {-1, -1};
    std::filesystem::path path_;
    Handler handler_;
    // Held from a launch's answer until the handler has it.
    std::mutex delivering_;
    std::thread thread_;
};

// $XDG_RUNTIME_DIR/com.tarn.screenshot.sock, or a private folder of the user's in /tmp.
Result<std::filesystem::path> default_socket_path();

// Reads one framed message from a connected peer; refuses peers of another user.
Result<SecondLaunch> decode_second_launch(const std::string& message);
std::string encode_second_launch(const SecondLaunch& launch);

}  // namespace tarn::platform::linux_desktop
