#include "loopback_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/format.h"

namespace tarn::host::updater::testing {

LoopbackServer::LoopbackServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so servers running side by side do not collide;
    // getsockname() reads the choice back.
    address.sin_port = 0;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0) {
        ADD_FAILURE() << "cannot listen on 127.0.0.1";
        return;
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, or a waiter that has just tested the flag could miss the
        // notification and sleep on.
        stop_ = true;
    }
    stopping_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);  // wakes accept()
    // The descriptor is closed only after the join, so accept4() cannot run on a number that has
    // been reused.
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
}

void LoopbackServer::route(const std::string& path, Route answer) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(answer);
}

size_t LoopbackServer::requests(const std::string& path) {
    std::lock_guard lock(mutex_);
    const auto found = requests_.find(path);
    return found != requests_.end() ? found->second : 0;
}

std::string LoopbackServer::url(std::string_view path) const {
    return fmt::format("http://127.0.0.1:{}{}", port_, path);
}

void LoopbackServer::serve() {
    while (true) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return;
        answer(connection);
        ::close(connection);
    }
}

void LoopbackServer::answer(int connection) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0) return;
        request.append(buffer, static_cast<size_t>(count));
    }
    // For "GET /package HTTP/1.1" the path starts at 4 and the next space is at 12, which gives
    // "/package".
    const size_t path_start = request.find(' ') + 1;
    const std::string path = request.substr(path_start, request.find(' ', path_start) - path_start);

    std::unique_lock lock(mutex_);
    ++requests_[path];
    const auto found = routes_.find(path);
    const Route route = found != routes_.end() ? found->second : Route::answer(404, "not found");
    if (route.hang) {
        // The wait releases the mutex but occupies the one serving thread, so no other request is
        // answered until the server is destroyed.
        stopping_.wait(lock, [this] { return stop_; });
        return;
    }
    lock.unlock();

    std::string response =
        fmt::format("HTTP/1.1 {} Status\r\nContent-Length: {}\r\nConnection: close\r\n",
                    route.status, route.announced_length.value_or(route.body.size()));
    if (!route.location.empty()) response += fmt::format("Location: {}\r\n", route.location);
    response += "\r\n";
    if (route.trickle.count() == 0) response += route.body;
    if (!send_all(connection, response)) return;
    for (const char byte : route.trickle.count() > 0 ? route.body : std::string()) {
        std::unique_lock wait(mutex_);
        if (stopping_.wait_for(wait, route.trickle, [this] { return stop_; })) return;
        wait.unlock();
        if (!send_all(connection, std::string(1, byte))) return;
    }
}

bool LoopbackServer::send_all(int connection, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        // send() may take only part of the bytes, and MSG_NOSIGNAL turns a client that hung up
        // into an error return instead of SIGPIPE.
        const ssize_t count =
            ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0) return false;
        sent += static_cast<size_t>(count);
    }
    return true;
}

}  // namespace tarn::host::updater::testing
