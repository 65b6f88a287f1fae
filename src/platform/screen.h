#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/screen_image.h"

namespace tarn::platform {

// A rectangle of the virtual desktop in physical pixels; x and y are negative for monitors left
// of or above the primary one.
struct ScreenRect {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;

    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct ScreenPoint {
    int32_t x = 0;
    int32_t y = 0;

    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

struct Monitor {
    // Valid UTF-8, as every text the platform hands over.
    std::string name;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool is_primary = false;
};

// The desktop as the display system's own drawing interface sees it.
class Screen {
  public:
    virtual ~Screen() = default;

    // Copies what is on screen inside `rect` as opaque RGBA pixels (alpha 255).
    virtual Result<RgbaImage> copy_rect(const ScreenRect& rect) = 0;

    // Every active monitor, in the display system's enumeration order.
    virtual Result<std::vector<Monitor>> monitors() = 0;

    virtual Result<ScreenPoint> cursor_position() = 0;
};

}  // namespace tarn::platform
