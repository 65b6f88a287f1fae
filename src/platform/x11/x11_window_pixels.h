#pragma once

#include <cstdint>

#include "base/result.h"
#include "platform/screen.h"
#include "platform/screen_image.h"

struct _XDisplay;

namespace tarn::platform::x11 {

// Whether the server keeps windows' pictures off screen on request (Composite 0.2 or later).
bool composite_available(_XDisplay* display);

// The root window's child that holds `window` (the window manager's frame, or the window itself).
Result<unsigned long> x11_top_level_of(_XDisplay* display, unsigned long window);

// Whether the server shows `window` or the frame that holds it; false once both are unmapped or
// gone.
bool x11_shown_on_screen(_XDisplay* display, unsigned long window);

// What the top-level window `top` itself draws inside `rect` (root coordinates, cut to the
// window), whatever covers it or lies past the screen's edge: the window is redirected off
// screen for the copy, given time to repaint what was hidden, and put back.
Result<RgbaImage> copy_redirected_window(_XDisplay* display, unsigned long top,
                                         const ScreenRect& rect);

// Without Composite: the window is brought above every other (ours among them) until it has
// repainted, its rectangle copied from the screen, and the window that was active before made
// active again.
Result<RgbaImage> copy_raised_window(_XDisplay* display, unsigned long client, unsigned long top,
                                     const ScreenRect& rect);

}  // namespace tarn::platform::x11
