#pragma once

#include <cstdint>
#include <vector>

#include "platform/window_lookup.h"

namespace tarn::platform {

// The windows inside an application window (embedded views, plug-ins, toolkit child windows).
class ChildWindows {
  public:
    virtual ~ChildWindows() = default;

    // Every window below `window` (children, grandchildren …), parents before their children;
    // rectangles in screen pixels, `visible` for a window that is mapped and shown.
    virtual std::vector<WindowFacts> descendants(uint32_t window) = 0;
};

}  // namespace tarn::platform
