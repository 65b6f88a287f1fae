#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace tarn::testing {

// The window's _NET_WM_ICON: width, height and ARGB pixels of each icon, back to back; empty
// when it has none.
inline std::vector<unsigned long> x11_window_icons(Display* display, Window window) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20,
                           False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data) {
        // Xlib hands format-32 items over as longs; only the low 32 bits travel.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i) values.push_back(items[i] & 0xffffffffUL);
        XFree(data);
    }
    return values;
}

}  // namespace tarn::testing
