#pragma once

// Xkb's header needs Xlib's Status macro, which the shared Xlib header removes again, so it comes
// first; include this after every header of our own, in place of the shared Xlib header.
#include <X11/XKBlib.h>

#include "platform/x11/xlib.h"
