#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"

namespace tarn::host::updater {

// Receives a response body as it arrives; an error from either call ends the transfer with it.
class BodySink {
  public:
    virtual ~BodySink() = default;
    // The announced body length, when the server sent one.
    virtual Status started(std::optional<uint64_t> content_length) = 0;
    virtual Status chunk(std::span<const uint8_t> bytes) = 0;
};

// What a request may take. Without any, only a transfer that stalls altogether times out.
struct TransferLimits {
    // Bounds the whole request.
    std::optional<std::chrono::milliseconds> deadline;
    // Once the body has begun, at least `least_bytes` must arrive in every `window`: a server
    // that trickles a byte now and then never stalls, and would hold the request for days.
    uint64_t least_bytes = 0;
    std::chrono::milliseconds window{0};
};

// GET over the network. Implementations refuse addresses that check_update_url refuses,
// redirects included, and answers other than 2xx.
class HttpClient {
  public:
    virtual ~HttpClient() = default;
    virtual Status get(const std::string& url, const TransferLimits& limits, BodySink& sink) = 0;
    // Ends every request under way with an error, and refuses every later one: the program is
    // quitting and its workers must not wait for a network.
    virtual void stop_all() = 0;
};

}  // namespace tarn::host::updater
