/*
 * Puts solid-coloured windows with chosen titles and properties on the X display over a connection
 * of its own, so that a test knows what should be found there. create() sets the properties before
 * mapping, then blocks until the window is viewable and, for a plain managed window, until the
 * window manager lists it. longs() reads the properties behind both listed() and
 * wait_for_window_manager(). A test that needs managed windows calls wait_for_window_manager()
 * before create(), and one that may run without a display checks display() for null first.
 */
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "window_manager_awake.h"

namespace tarn::testing {

struct Colour {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

struct FixtureWindowOptions {
    std::string title;
    Colour colour;
    int x = 0;
    int y = 0;
    unsigned width = 200;
    unsigned height = 150;
    // Not managed: placed exactly where asked, above the managed windows.
    bool override_redirect = false;
    // Title only as a Latin-1 WM_NAME, no _NET_WM_NAME.
    bool legacy_title = false;
    // Defaults to the test process itself; an empty value leaves _NET_WM_PID off the window. It is
    // a long because Xlib takes format-32 property data as an array of longs.
    std::optional<long> pid = static_cast<long>(getpid());
    // Null leaves the type off. A window with a type is not waited for in the client list by
    // create().
    const char* window_type = nullptr;  // e.g. "_NET_WM_WINDOW_TYPE_DOCK"
};

// Solid-coloured X windows made over a connection of the test's own, and destroyed with it.
class FixtureWindows {
  public:
    FixtureWindows() : display_(XOpenDisplay(nullptr)) {}
    // Windows passed to destroy() have already left windows_, so each id is destroyed once here.
    ~FixtureWindows() {
        if (display_ == nullptr) return;
        for (::Window window : windows_) XDestroyWindow(display_, window);
        XCloseDisplay(display_);
    }
    // A copy would destroy the same windows and close the same connection a second time.
    FixtureWindows(const FixtureWindows&) = delete;
    FixtureWindows& operator=(const FixtureWindows&) = delete;

    Display* display() const { return display_; }
    ::Window root() const { return DefaultRootWindow(display_); }

    Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

    // Tests the condition before sleeping, so one that already holds costs no delay. The limit is
    // looked at between tests, so a slow condition can overrun it.
    static bool wait_until(const std::function<bool()>& done,
                           std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // The window manager starts beside the display; EWMH lists exist only once it runs.
    bool wait_for_window_manager() const {
        return wait_until(
                   [&] { return !longs(root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty(); }) &&
               window_manager_awake(display_);
    }

    // Returns up to 1024 items of a 32-bit property; a missing property, another type or another
    // format gives an empty list.
    std::vector<unsigned long> longs(::Window window, const char* property, Atom type) const {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> values;
        if (XGetWindowProperty(display_, window, atom(property), 0, 1024, False, type, &actual,
                               &format, &count, &remaining, &data) == Success &&
            data != nullptr && format == 32) {
            // Xlib stores each format-32 item in a long, which is 8 bytes on 64-bit Linux, so
            // reading the buffer as 32-bit integers would split the items.
            auto* items = reinterpret_cast<unsigned long*>(data);
            values.assign(items, items + count);
        }
        // Outside the branch above because Xlib can hand back a buffer even when the type or
        // format did not match.
        if (data != nullptr) XFree(data);
        return values;
    }

    // Made, mapped and painted; a managed window also listed by the window manager.
    ::Window create(const FixtureWindowOptions& options) {
        XSetWindowAttributes attributes{};
        // Packs the channels as 0xRRGGBB, which suits the usual 24-bit TrueColor visual: r=255,
        // g=128, b=0 gives 0xFF8000.
        attributes.background_pixel = (static_cast<unsigned long>(options.colour.r) << 16) |
                                      (static_cast<unsigned long>(options.colour.g) << 8) |
                                      options.colour.b;
        attributes.override_redirect = options.override_redirect ? True : False;
        attributes.event_mask = StructureNotifyMask | ExposureMask;
        const ::Window window =
            XCreateWindow(display_, root(), options.x, options.y, options.width, options.height, 0,
                          CopyFromParent, InputOutput, CopyFromParent,
                          CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
        windows_.push_back(window);

        if (options.legacy_title) {
            XStoreName(display_, window, options.title.c_str());  // STRING, Latin-1
        } else {
            XChangeProperty(display_, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                            PropModeReplace,
                            reinterpret_cast<const unsigned char*>(options.title.data()),
                            static_cast<int>(options.title.size()));
        }
        if (options.pid) {
            const long pid = *options.pid;
            XChangeProperty(display_, window, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&pid), 1);
        }
        if (options.window_type != nullptr) {
            const long type = static_cast<long>(atom(options.window_type));
            XChangeProperty(display_, window, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);
        }
        XSizeHints hints{};
        // Marks position and size as chosen by the user, which asks the window manager to keep
        // them instead of placing the window itself.
        hints.flags = USPosition | USSize;
        hints.x = options.x;
        hints.y = options.y;
        hints.width = static_cast<int>(options.width);
        hints.height = static_cast<int>(options.height);
        XSetWMNormalHints(display_, window, &hints);

        XMapWindow(display_, window);
        XSync(display_, False);
        // The map request of a managed window goes to the window manager first, so the XSync above
        // does not yet mean that the window is on screen.
        wait_until([&] {
            XWindowAttributes now{};
            XGetWindowAttributes(display_, window, &now);
            return now.map_state == IsViewable;
        });
        if (!options.override_redirect && options.window_type == nullptr) {
            wait_until([&] { return listed(window); });
        }
        // Let the server paint the background of everything that was uncovered.
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return window;
    }

    void destroy(::Window window) {
        // Forgotten first, so that the destructor does not destroy it again; that would raise
        // BadWindow, which ends the process under Xlib's default error handler.
        std::erase(windows_, window);
        XDestroyWindow(display_, window);
        XSync(display_, False);
    }

    bool listed(::Window window) const {
        // The window manager keeps this list on the root window; without one the list is empty and
        // the answer is false.
        for (unsigned long client : longs(root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW)) {
            if (client == window) return true;
        }
        return false;
    }

    // Where the client area is on the root window.
    std::pair<int, int> client_origin(::Window window) const {
        int x = 0;
        int y = 0;
        ::Window child = 0;
        // Translates the window's own (0,0), which stays right when the window manager has put the
        // window inside a frame. Its attributes would give a position relative to that frame.
        XTranslateCoordinates(display_, window, root(), 0, 0, &x, &y, &child);
        return {x, y};
    }

    void activate(::Window window) const {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // from a pager: honoured without focus-stealing checks
        event.xclient.data.l[1] = CurrentTime;
        // EWMH requests go to the root window with these two masks, which is how the window
        // manager receives them. The XSync below delivers the request but does not wait for the
        // window to become active.
        XSendEvent(display_, root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XSync(display_, False);
    }

  private:
    Display* display_;
    std::vector<::Window> windows_;
};

}  // namespace tarn::testing
