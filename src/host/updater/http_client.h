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

// GET over the network. Implementations refuse addresses that check_update_url refuses,
// redirects included, and answers other than 2xx.
class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // `deadline` bounds the whole request; without one only stalled transfers time out.
    virtual Status get(const std::string& url, std::optional<std::chrono::milliseconds> deadline,
                       BodySink& sink) = 0;
};

}  // namespace tarn::host::updater
