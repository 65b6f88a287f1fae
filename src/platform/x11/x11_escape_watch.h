#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "platform/escape_watch.h"

namespace tarn::platform::x11 {

// Escape grabbed on the root window, on a connection and thread of the watch's own; let go
// when the watch ends. Fails when another program holds Escape.
class X11EscapeWatch final : public EscapeWatch {
  public:
    static Result<std::unique_ptr<EscapeWatch>> start(std::function<void()> on_escape);
    ~X11EscapeWatch() override;

  private:
    X11EscapeWatch() = default;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

}  // namespace tarn::platform::x11
