#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/x11/x11_connection.h"

namespace tarn::platform::x11 {

// Whether the server shows a window, asked over one connection kept from the first call on and
// used under a lock, so one instance serves any thread and a caller polling it every few
// milliseconds opens nothing; a call whose connection broke is asked once more on a fresh one.
class X11ShownWindow {
  public:
    // An empty name means $DISPLAY.
    explicit X11ShownWindow(std::string display_name = {});
    X11ShownWindow(const X11ShownWindow&) = delete;
    X11ShownWindow& operator=(const X11ShownWindow&) = delete;

    // Whether `window`, or the frame that holds it, is shown; false when no connection opens.
    bool shown(unsigned long window);

  private:
    std::string display_name_;
    std::mutex mutex_;
    std::optional<Connection> connection_;
};

}  // namespace tarn::platform::x11
