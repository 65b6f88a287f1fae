#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace tarn::testing {

// Whether the running window manager reads requests. One that reached it while it was still
// starting up can sit unread until another event wakes it (a first window stayed unmapped for a
// minute on a busy machine): a request for frame extents, sent again until answered, wakes it
// and shows that it reads them.
inline bool window_manager_awake(Display* display,
                                 std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const ::Window root = DefaultRootWindow(display);
    XSetWindowAttributes attributes{};
    const ::Window asking = XCreateWindow(display, root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                                          CopyFromParent, 0, &attributes);
    const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    const auto answered = [&] {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, asking, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data);
        if (data != nullptr) XFree(data);
        return count == 4;
    };
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool awake = false;
    while (!awake && std::chrono::steady_clock::now() < deadline) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = asking;
        event.xclient.message_type = request;
        event.xclient.format = 32;
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(display, False);
        // Asked again after a while: the ask itself may be the one left unread.
        const auto again = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
        while (!(awake = answered()) && std::chrono::steady_clock::now() < again) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    XDestroyWindow(display, asking);
    XSync(display, False);
    return awake;
}

}  // namespace tarn::testing
