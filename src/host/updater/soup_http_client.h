#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "host/updater/http_client.h"

typedef struct _GCancellable GCancellable;
typedef struct _GMainContext GMainContext;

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
    // Each request under way, and the context its thread waits on.
    std::map<GCancellable*, GMainContext*> running_;
};

}  // namespace tarn::host::updater
