#pragma once

#include <X11/Xlib.h>

#include <climits>
#include <cstddef>

namespace tarn::testing {

// How many popup windows (menus, tooltips) the display shows: mapped override-redirect windows
// larger than a pixel and narrower than `max_width`.
inline size_t shown_popups(Display* display, int max_width = INT_MAX) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    size_t popups = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        return 0;
    }
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.override_redirect && attributes.map_state == IsViewable &&
            attributes.width > 1 && attributes.height > 1 && attributes.width < max_width) {
            ++popups;
        }
    }
    if (children) XFree(children);
    return popups;
}

}  // namespace tarn::testing
