#pragma once

#include <functional>
#include <memory>

#include "base/result.h"

namespace tarn::platform {

// While it lives, tells of every press of the Escape key, whichever window has the focus.
class EscapeWatch {
  public:
    virtual ~EscapeWatch() = default;
};

// Starts a watch; `on_escape` runs on a thread of the watch's own.
using EscapeWatchFactory =
    std::function<Result<std::unique_ptr<EscapeWatch>>(std::function<void()> on_escape)>;

}  // namespace tarn::platform
