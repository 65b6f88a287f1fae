#pragma once

// Every Xlib include goes through here. Xlib defines Status as a macro, which would turn
// tarn::Status into an int wherever it is spelled after these headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>

#undef Status
