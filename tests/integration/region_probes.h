#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "program_fixture.h"

namespace tarn::testing {

// An overlay window's place on the screen, as the display server holds it.
struct OverlayGeometry {
    int x, y, width, height;
    bool override_redirect;
    friend bool operator==(const OverlayGeometry&, const OverlayGeometry&) = default;
};

// The mapped windows titled "Region Selection", by their place, in stacking order.
inline std::vector<std::pair<Window, OverlayGeometry>> overlays(Display* display) {
    std::vector<std::pair<Window, OverlayGeometry>> found;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
        XTextProperty text;
        std::string title;
        if (XGetWMName(display, children[i], &text) && text.value) {
            title.assign(reinterpret_cast<char*>(text.value), text.nitems);
            XFree(text.value);
        }
        if (title == "Region Selection") {
            found.push_back({children[i], {a.x, a.y, a.width, a.height, a.override_redirect != 0}});
        }
    }
    if (children) XFree(children);
    return found;
}

// The frozen picture files a session keeps in the program's private captures folder.
inline std::vector<std::string> capture_files(const Program& program) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(
             program.root() / "run/tarn-screenshot-captures", error)) {
        names.push_back(item.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tarn::testing
