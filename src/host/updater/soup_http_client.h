#pragma once

#include <chrono>
#include <mutex>
#include <set>
#include <string>

#include "host/updater/http_client.h"

typedef struct _GCancellable GCancellable;

namespace tarn::host::updater {

// libsoup 3. Each request gets its own session and main context on the calling thread, so any
// worker thread can make requests at once and the GTK main loop is never involved.
class SoupHttpClient final : public HttpClient {
  public:
    explicit SoupHttpClient(std::string user_agent,
                            std::chrono::seconds stall_timeout = std::chrono::seconds(60));

    Status get(const std::string& url, const TransferLimits& limits, BodySink& sink) override;
    void stop_all() override;

  private:
    bool stopped();

    std::string user_agent_;
    std::chrono::seconds stall_timeout_;
    std::mutex mutex_;
    bool stopped_ = false;
    std::set<GCancellable*> running_;
};

}  // namespace tarn::host::updater
