#pragma once

#include <chrono>
#include <string>

#include "host/updater/http_client.h"

namespace tarn::host::updater {

// libsoup 3. Each request gets its own session and main context on the calling thread, so any
// worker thread can make requests at once and the GTK main loop is never involved.
class SoupHttpClient final : public HttpClient {
  public:
    explicit SoupHttpClient(std::string user_agent,
                            std::chrono::seconds stall_timeout = std::chrono::seconds(60));

    Status get(const std::string& url, std::optional<std::chrono::milliseconds> deadline,
               BodySink& sink) override;

  private:
    std::string user_agent_;
    std::chrono::seconds stall_timeout_;
};

}  // namespace tarn::host::updater
