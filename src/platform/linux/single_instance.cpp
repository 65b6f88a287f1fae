#include "platform/linux/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/format.h"
#include "base/json.h"

namespace tarn::platform::linux_desktop {
namespace {

constexpr size_t kMaxMessage = 64 * 1024;

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof(address.sun_path)) {
        return fail(fmt::format("socket path too long: {}", text));
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

bool peer_is_same_user(int fd) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == getuid();
}

bool send_all(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

Result<std::string> read_message(int fd) {
    std::string data;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(fmt::format("read failed: {}", std::strerror(errno)));
        if (n == 0) break;
        data.append(buffer, static_cast<size_t>(n));
        if (data.size() > kMaxMessage) return fail("second launch message too large");
    }
    return data;
}

}  // namespace

std::string encode_second_launch(const SecondLaunch& launch) {
    base::Json message{{"args", launch.args}, {"cwd", launch.working_directory}};
    return message.dump(-1, ' ', false, base::Json::error_handler_t::replace);
}

Result<SecondLaunch> decode_second_launch(const std::string& message) {
    auto parsed = base::parse_json(message);
    if (!parsed) return std::move(parsed).take_error();
    const base::Json& json = *parsed;
    if (!json.is_object() || !json.contains("args") || !json["args"].is_array()) {
        return fail("second launch message has no argument list");
    }
    SecondLaunch launch;
    for (const auto& arg : json["args"]) {
        // An argument that is no text cannot match anything; keep the position with "".
        launch.args.push_back(arg.is_string() ? arg.get<std::string>() : std::string());
    }
    if (json.contains("cwd") && json["cwd"].is_string()) {
        launch.working_directory = json["cwd"].get<std::string>();
    }
    return launch;
}

Result<std::filesystem::path> default_socket_path() {
    namespace fs = std::filesystem;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        return fs::path(runtime) / "com.tarn.screenshot.sock";
    }
    const fs::path folder = fmt::format("/tmp/tarn-screenshot-{}", getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return fail(fmt::format("Failed to create {}: {}", folder.string(), std::strerror(errno)));
    }
    struct stat info{};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 077) != 0) {
        return fail(fmt::format("{} is not a private folder of this user", folder.string()));
    }
    return folder / "instance.sock";
}

Result<std::unique_ptr<SingleInstance>> SingleInstance::acquire(
    const std::filesystem::path& socket_path, const SecondLaunch& launch) {
    auto address = socket_address(socket_path);
    if (!address) return std::move(address).take_error();

    for (int attempt = 0; attempt < 3; ++attempt) {
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client < 0) return fail(fmt::format("socket failed: {}", std::strerror(errno)));
        if (::connect(client, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) ==
            0) {
            if (!peer_is_same_user(client)) {
                ::close(client);
                return fail("the single-instance socket belongs to another user");
            }
            const bool sent = send_all(client, encode_second_launch(launch));
            ::shutdown(client, SHUT_WR);
            char ack;
            while (::recv(client, &ack, 1, 0) > 0) {
            }
            ::close(client);
            if (!sent) return fail("Failed to hand the command line to the running instance");
            return std::unique_ptr<SingleInstance>();
        }
        const int connect_error = errno;
        ::close(client);

        // Nobody listens: a socket file left by a crashed run is removed before binding.
        if (connect_error == ECONNREFUSED) ::unlink(socket_path.c_str());
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (server < 0) return fail(fmt::format("socket failed: {}", std::strerror(errno)));
        const mode_t old_mask = ::umask(077);
        const int bound =
            ::bind(server, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
        ::umask(old_mask);
        if (bound == 0 && ::listen(server, 8) == 0) {
            return std::unique_ptr<SingleInstance>(new SingleInstance(server, socket_path));
        }
        const int bind_error = errno;
        ::close(server);
        // Another process bound it between our connect and bind: hand over to it.
        if (bind_error != EADDRINUSE) {
            return fail(fmt::format("Failed to listen on {}: {}", socket_path.string(),
                                    std::strerror(bind_error)));
        }
    }
    return fail("Failed to become or reach the running instance");
}

SingleInstance::SingleInstance(int listen_fd, std::filesystem::path path)
    : listen_fd_(listen_fd), path_(std::move(path)) {
    if (::pipe2(wake_fds_, O_CLOEXEC) != 0) wake_fds_[0] = wake_fds_[1] = -1;
}

SingleInstance::~SingleInstance() {
    if (wake_fds_[1] >= 0) {
        const char stop = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_fds_[1], &stop, 1);
    }
    if (thread_.joinable()) thread_.join();
    ::close(listen_fd_);
    ::unlink(path_.c_str());
    for (int fd : wake_fds_) {
        if (fd >= 0) ::close(fd);
    }
}

void SingleInstance::listen(Handler handler) {
    handler_ = std::move(handler);
    thread_ = std::thread([this] { serve(); });
}

void SingleInstance::serve() {
    for (;;) {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fds_[0], POLLIN, 0}};
        const int ready = ::poll(fds, wake_fds_[0] >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (fds[1].revents & POLLIN)) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int peer = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) continue;
        if (!peer_is_same_user(peer)) {
            std::fprintf(stderr, "[startup] refused a second launch from another user\n");
            ::close(peer);
            continue;
        }
        // A peer that never finishes its message must not stall the listener.
        timeval timeout{2, 0};
        ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        auto message = read_message(peer);
        ::close(peer);
        if (!message) continue;
        auto launch = decode_second_launch(*message);
        if (!launch) {
            std::fprintf(stderr, "[startup] ignored a malformed second launch: %s\n",
                         launch.error().c_str());
            continue;
        }
        if (handler_) handler_(std::move(launch).value());
    }
}

}  // namespace tarn::platform::linux_desktop
