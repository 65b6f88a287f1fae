#pragma once

#include <string>

#include "scrolling/scroll_config.h"

namespace tarn::scrolling {

// Where the scrolling capture explains itself. `line` is always written (standard error); the
// debug calls do something only while the debug switch is on, which each call looks up afresh.
// Nothing here can fail the capture.
class ScrollLog {
  public:
    virtual ~ScrollLog() = default;

    virtual void line(const std::string& text) = 0;
    virtual bool debug_enabled() const = 0;
    // A line on standard error, only under the switch.
    virtual void debug_line(const std::string& text) = 0;
    // One record appended to the debug log, only under the switch.
    virtual void debug_record(const std::string& text) = 0;
    // The frame saved as "<name>.png" in the debug folder, only under the switch.
    virtual void debug_image(const std::string& name, const Frame& image) = 0;
};

}  // namespace tarn::scrolling
