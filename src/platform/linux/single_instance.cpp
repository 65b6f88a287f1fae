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
#include <optional>
#include <string_view>

#include "base/format.h"
#include "base/json.h"
#include "base/runtime_folder.h"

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

using SteadyClock = std::chrono::steady_clock;

// The two answers of the running instance; the error text follows its prefix.
constexpr std::string_view kAnswerOk = "ok";
constexpr std::string_view kAnswerError = "error: ";
// Our own answers are a line; anything longer is cut here.
constexpr size_t kMaxAnswer = 1024;
// Peers whose message is still arriving; a new one beyond this ends the oldest.
constexpr size_t kMaxPendingPeers = 64;

std::string seconds_text(std::chrono::milliseconds duration) {
    return fmt::format("{:g} s", static_cast<double>(duration.count()) / 1000.0);
}

// Milliseconds left until `deadline`, for poll; 0 once it has passed.
int remaining_ms(SteadyClock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// False when the deadline passes before `fd` is ready for `events`.
bool wait_until(int fd, short events, SteadyClock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, remaining_ms(deadline));
        if (ready < 0 && errno == EINTR) continue;
        return ready > 0;
    }
}

// Sends on a non-blocking socket; false only when the deadline passes first. A peer that hangs
// up early ends the sending too: its answer says why.
bool send_within(int fd, const std::string& data, SteadyClock::time_point deadline) {
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n >= 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return true;
        if (!wait_until(fd, POLLOUT, deadline)) return false;
    }
    return true;
}

// Everything the peer writes until it hangs up, or nothing when the deadline passes first.
std::optional<std::string> read_answer(int fd, SteadyClock::time_point deadline) {
    std::string answer;
    char buffer[512];
    while (answer.size() <= kMaxAnswer) {
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n > 0) {
            answer.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) break;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) break;
        if (!wait_until(fd, POLLIN, deadline)) return std::nullopt;
    }
    return answer.substr(0, kMaxAnswer);
}

Acquired handover_failed(std::string failure) {
    return Acquired{Acquired::Outcome::handover_failed, nullptr, std::move(failure)};
}

std::string no_answer(std::chrono::milliseconds timeout) {
    return fmt::format("the running instance did not answer within {}", seconds_text(timeout));
}

// Sends the command line over a connected, non-blocking socket and reads the answer.
Acquired hand_over(int fd, const SecondLaunch& launch, SteadyClock::time_point deadline,
                   std::chrono::milliseconds timeout) {
    if (!send_within(fd, encode_second_launch(launch), deadline)) {
        return handover_failed(no_answer(timeout));
    }
    ::shutdown(fd, SHUT_WR);
    const auto answer = read_answer(fd, deadline);
    if (!answer) return handover_failed(no_answer(timeout));
    if (*answer == kAnswerOk) return Acquired{Acquired::Outcome::handed_over, nullptr, {}};
    if (answer->starts_with(kAnswerError)) {
        return handover_failed(fmt::format("the running instance refused the command line: {}",
                                           answer->substr(kAnswerError.size())));
    }
    if (answer->empty()) {
        return handover_failed("the running instance closed the connection without an answer");
    }
    return handover_failed("the running instance gave an answer this program does not know");
}

// A second launch whose message is still arriving.
struct Peer {
    int fd;
    SteadyClock::time_point deadline;
    std::string message;
};

enum class PeerRead { more, complete, too_large, failed };

PeerRead read_available(Peer& peer) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(peer.fd, buffer, sizeof(buffer), 0);
        if (n > 0) {
            peer.message.append(buffer, static_cast<size_t>(n));
            if (peer.message.size() > kMaxMessage) return PeerRead::too_large;
            continue;
        }
        if (n == 0) return PeerRead::complete;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return PeerRead::more;
        return PeerRead::failed;
    }
}

// The answer is a few bytes into an empty socket buffer, so sending it never waits.
// True when the peer was still there to take the whole answer.
bool answer_and_close(int fd, std::string_view answer) {
    const ssize_t sent = ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
    return sent == static_cast<ssize_t>(answer.size());
}

void refuse(int fd, const std::string& reason) {
    std::fprintf(stderr, "[startup] refused a second launch: %s\n", reason.c_str());
    answer_and_close(fd, fmt::format("{}{}", kAnswerError, reason));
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
    // Never a folder another user made under our name first: it would split the instances.
    auto folder = base::user_runtime_folder();
    if (!folder) return std::move(folder).take_error();
    return *folder / "instance.sock";
}

Result<Acquired> SingleInstance::acquire(const std::filesystem::path& socket_path,
                                         const SecondLaunch& launch, HandoverTimeouts timeouts) {
    auto address = socket_address(socket_path);
    if (!address) return std::move(address).take_error();

    for (int attempt = 0; attempt < 3; ++attempt) {
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client < 0) return fail(fmt::format("socket failed: {}", std::strerror(errno)));
        const auto deadline = SteadyClock::now() + timeouts.answer;
        // Connecting waits while the running instance's backlog is full; no longer than this.
        const auto answer_us = std::chrono::microseconds(timeouts.answer).count();
        const timeval connect_wait{static_cast<time_t>(answer_us / 1000000),
                                   static_cast<suseconds_t>(answer_us % 1000000)};
        ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &connect_wait, sizeof(connect_wait));
        if (::connect(client, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) ==
            0) {
            if (!peer_is_same_user(client)) {
                ::close(client);
                return fail("the single-instance socket belongs to another user");
            }
            ::fcntl(client, F_SETFL, ::fcntl(client, F_GETFL) | O_NONBLOCK);
            Acquired handed = hand_over(client, launch, deadline, timeouts.answer);
            ::close(client);
            return handed;
        }
        const int connect_error = errno;
        ::close(client);
        if (connect_error == EAGAIN) return handover_failed(no_answer(timeouts.answer));

        // Nobody listens: a socket file left by a crashed run is removed before binding.
        if (connect_error == ECONNREFUSED) ::unlink(socket_path.c_str());
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (server < 0) return fail(fmt::format("socket failed: {}", std::strerror(errno)));
        const mode_t old_mask = ::umask(077);
        const int bound =
            ::bind(server, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
        ::umask(old_mask);
        if (bound == 0 && ::listen(server, SOMAXCONN) == 0) {
            return Acquired{Acquired::Outcome::became_instance,
                            std::unique_ptr<SingleInstance>(
                                new SingleInstance(server, socket_path, timeouts.message)),
                            {}};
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

SingleInstance::SingleInstance(int listen_fd, std::filesystem::path path,
                               std::chrono::milliseconds message)
    : listen_fd_(listen_fd), message_timeout_(message), path_(std::move(path)) {
    if (::pipe2(wake_fds_, O_CLOEXEC) != 0) wake_fds_[0] = wake_fds_[1] = -1;
}

std::unique_ptr<SingleInstance> SingleInstance::take_handed_down(
    const std::filesystem::path& socket_path, HandoverTimeouts timeouts) {
    const char* named = std::getenv(kHandedDownSocketVariable);
    if (named == nullptr) return nullptr;
    const std::string text = named;
    ::unsetenv(kHandedDownSocketVariable);
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return nullptr;
    const int fd = std::stoi(text);
    if (fd <= STDERR_FILENO) return nullptr;

    int listening = 0;
    socklen_t size = sizeof(listening);
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) {
        return nullptr;
    }
    sockaddr_un bound{};
    socklen_t bound_size = sizeof(bound);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &bound_size) != 0 ||
        bound.sun_family != AF_UNIX ||
        std::strncmp(bound.sun_path, socket_path.c_str(), sizeof(bound.sun_path)) != 0) {
        return nullptr;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<SingleInstance>(new SingleInstance(fd, socket_path, timeouts.message));
}

void SingleInstance::hand_down() {
    ::fcntl(listen_fd_, F_SETFD, 0);
    ::setenv(kHandedDownSocketVariable, std::to_string(listen_fd_).c_str(), 1);
    handed_down_ = true;
}

SingleInstance::~SingleInstance() {
    if (wake_fds_[1] >= 0) {
        const char stop = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_fds_[1], &stop, 1);
    }
    if (thread_.joinable()) thread_.join();
    if (!handed_down_) {
        ::close(listen_fd_);
        ::unlink(path_.c_str());
    }
    for (int fd : wake_fds_) {
        if (fd >= 0) ::close(fd);
    }
}

void SingleInstance::wait_for_answered_launches() {
    const std::lock_guard waited(delivering_);
}

void SingleInstance::listen(Handler handler) {
    handler_ = std::move(handler);
    thread_ = std::thread([this] { serve(); });
}

// Peers are served side by side, each with a deadline for its whole message, so a slow or idle
// one never holds up a later launch.
void SingleInstance::serve() {
    std::vector<Peer> peers;  // in accept order, so the first has the earliest deadline
    std::vector<pollfd> fds;
    for (;;) {
        fds.assign({{wake_fds_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}});
        for (const Peer& peer : peers) fds.push_back({peer.fd, POLLIN, 0});
        const int timeout = peers.empty() ? -1 : remaining_ms(peers.front().deadline);
        const int ready = ::poll(fds.data(), fds.size(), timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (fds[0].revents & POLLIN)) break;

        std::vector<Peer> pending;
        const auto now = SteadyClock::now();
        for (size_t i = 0; i < peers.size(); ++i) {
            Peer& peer = peers[i];
            const PeerRead read = fds[i + 2].revents ? read_available(peer) : PeerRead::more;
            if (read == PeerRead::more) {
                if (now < peer.deadline) {
                    pending.push_back(std::move(peer));
                } else {
                    refuse(peer.fd, fmt::format("the message did not arrive within {}",
                                                seconds_text(message_timeout_)));
                }
            } else if (read == PeerRead::too_large) {
                refuse(peer.fd, "second launch message too large");
            } else if (read == PeerRead::failed) {
                ::close(peer.fd);
            } else if (auto launch = decode_second_launch(peer.message); !launch) {
                refuse(peer.fd, launch.error());
            } else {
                // The launcher reports success only on this answer: one that gave up and said
                // it failed must not be carried out behind its back.
                const std::lock_guard delivering(delivering_);
                if (!answer_and_close(peer.fd, kAnswerOk)) {
                    std::fprintf(stderr,
                                 "[startup] dropped a second launch that had stopped waiting\n");
                } else if (handler_) {
                    handler_(std::move(launch).value());
                }
            }
        }
        peers = std::move(pending);

        if (!(fds[1].revents & POLLIN)) continue;
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // Out of descriptors the socket stays readable: pause instead of spinning on it.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            continue;
        }
        if (!peer_is_same_user(fd)) {
            std::fprintf(stderr, "[startup] refused a second launch from another user\n");
            ::close(fd);
            continue;
        }
        if (peers.size() >= kMaxPendingPeers) {
            // A proper launch sends its message at once; the oldest has had the longest.
            refuse(peers.front().fd, "too many second launches at once");
            peers.erase(peers.begin());
        }
        peers.push_back({fd, SteadyClock::now() + message_timeout_, {}});
    }
    for (const Peer& peer : peers) ::close(peer.fd);
}

}  // namespace tarn::platform::linux_desktop
