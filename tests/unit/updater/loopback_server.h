#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace tarn::host::updater::testing {

// What the server answers for one path.
struct Route {
    int status = 200;
    std::string body;
    // Sent as Content-Length in place of the body's size: a larger one makes a cut-short body.
    std::optional<size_t> announced_length;
    std::string location;  // sent as a Location header when set
    bool hang = false;     // accept and never answer
    // Sends the body one byte per interval after the headers, when set.
    std::chrono::milliseconds trickle{0};

    static Route answer(int status, std::string body) {
        Route route;
        route.status = status;
        route.body = std::move(body);
        return route;
    }
    static Route ok(std::string body) { return answer(200, std::move(body)); }
    static Route cut_short(std::string body, size_t announced_length) {
        Route route = ok(std::move(body));
        route.announced_length = announced_length;
        return route;
    }
    static Route redirect(std::string location) {
        Route route = answer(302, "");
        route.location = std::move(location);
        return route;
    }
    static Route trickling(std::string body, std::chrono::milliseconds per_byte) {
        Route route = ok(std::move(body));
        route.trickle = per_byte;
        return route;
    }
    static Route hanging() {
        Route route;
        route.hang = true;
        return route;
    }
};

// A small HTTP/1.1 server on 127.0.0.1, one connection at a time, on its own thread.
class LoopbackServer {
  public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    void route(const std::string& path, Route answer);
    std::string url(std::string_view path) const;
    int port() const { return port_; }
    // How many requests for `path` have arrived so far.
    size_t requests(const std::string& path);

  private:
    void serve();
    void answer(int connection);
    static bool send_all(int connection, const std::string& bytes);

    int listener_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable stopping_;
    bool stop_ = false;
    std::map<std::string, Route> routes_;
    std::map<std::string, size_t> requests_;
    std::thread thread_;
};

}  // namespace tarn::host::updater::testing
