#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "base/result.h"
#include "platform/screen_windows.h"

struct _XDisplay;

namespace tarn::platform::x11 {

// The window manager's client windows, topmost first, their geometry including the frame;
// desktop and dock windows and those of `excluded_pid` left out.
Result<std::vector<TopLevelWindow>> list_x11_windows(_XDisplay* display,
                                                     std::optional<pid_t> excluded_pid);

// One client window as the list would describe it.
Result<TopLevelWindow> describe_x11_window(_XDisplay* display, uint32_t id);

}  // namespace tarn::platform::x11
