#pragma once

#include "base/result.h"
#include "platform/screen.h"
#include "platform/screen_image.h"

struct _XDisplay;

namespace tarn::platform::x11 {

enum class CopyMethod {
    // MIT-SHM: the server writes into a shared segment; only on local connections.
    shared_memory,
    // The core request: the pixels travel through the connection.
    get_image,
};

// Copies a rectangle of the root window, which must lie inside it, as opaque RGBA.
Result<RgbaImage> copy_root_rect(_XDisplay* display, const ScreenRect& rect, CopyMethod method);

// Shared memory where the server offers it, the core request otherwise or when that fails.
Result<RgbaImage> copy_root_rect(_XDisplay* display, const ScreenRect& rect);

// Fails unless the rectangle is non-empty and lies inside the root window as it is now.
Status check_inside_root(_XDisplay* display, const ScreenRect& rect);

// The root window's current size, as XRandR may change it at any time.
Result<ScreenRect> root_bounds(_XDisplay* display);

}  // namespace tarn::platform::x11
