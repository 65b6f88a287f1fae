#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "base/result.h"
#include "platform/screen_windows.h"
#include "platform/window_lookup.h"

struct _XDisplay;

namespace tarn::platform::x11 {

// The window manager's client windows, topmost first, their geometry including the frame;
// desktop and dock windows and those of `excluded_pid` left out.
Result<std::vector<TopLevelWindow>> list_x11_windows(_XDisplay* display,
                                                     std::optional<pid_t> excluded_pid);

// The facts of one client window; nothing when it is gone.
std::optional<WindowFacts> x11_window_facts(_XDisplay* display, uint32_t id);

// The managed client window at or below `window` (a frame holds its client), if any.
std::optional<uint32_t> x11_client_of(_XDisplay* display, uint32_t window);

// The client window shown at the point, found through the root window's child there.
Result<std::optional<uint32_t>> x11_window_at(_XDisplay* display, int32_t x, int32_t y);

// The window manager's client windows, topmost first.
Result<std::vector<uint32_t>> x11_stacking_top_down(_XDisplay* display);

// The window's own area in root coordinates, without any frame around it.
std::optional<ScreenRect> x11_client_rect(_XDisplay* display, uint32_t id);

// The client window that holds the keyboard focus (the focus may sit on a window inside it or
// on its frame), if any.
Result<std::optional<uint32_t>> x11_focused_client(_XDisplay* display);

// Every window below `id`, parents before children, in screen pixels; mapped and viewable ones
// marked visible. They carry `id`'s process, as X11 windows inside a client have none of their own.
std::vector<WindowFacts> x11_descendants(_XDisplay* display, uint32_t id);

// One client window as the list would describe it.
Result<TopLevelWindow> describe_x11_window(_XDisplay* display, uint32_t id);

}  // namespace tarn::platform::x11
