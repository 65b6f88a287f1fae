/*
 * Copies a window's picture even where other windows cover it, in two ways. copy_redirected_window
 * has the Composite extension keep the window's contents off screen and reads them there;
 * copy_raised_window asks the window manager to bring the window forward and copies that part of
 * the root window. Either way the window may have to repaint first, so a Damage object is created
 * before the change and handed to wait_for_repaint. X errors arrive asynchronously, so an
 * ErrorTrap spans each sequence. Both expect the top-level window that x11_top_level_of finds.
 */
#include "platform/x11/x11_window_pixels.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "base/format.h"
#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_pixels.h"
#include "platform/x11/x11_root_copy.h"
// Before xlib.h, which takes Xlib's Status macro away again.
#include <X11/Xlib.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>

#include "platform/x11/xlib.h"

namespace tarn::platform::x11 {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A window that was hidden starts repainting within this time of being uncovered, or not at all;
// once it has, it is done when it stays quiet this long; and no copy waits longer in all.
constexpr milliseconds kFirstRepaint{400};
constexpr milliseconds kQuiet{100};
constexpr milliseconds kLongestWait{1500};

// Right and bottom lie just outside the box, and 64 bits hold the sum of a 32-bit position and
// size without overflow.
struct Box {
    int64_t left, top, right, bottom;
    bool empty() const { return left >= right || top >= bottom; }
};

// Boxes that do not meet give an inverted result, which empty() catches: 0..100 and 150..200 give
// left 150, right 100.
Box intersect(const Box& a, const Box& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// The window's outer box in its parent's coordinates, border included.
Box outer_box(const XWindowAttributes& a) {
    // X places a window by the outer corner of its border but leaves the border out of its size: x
    // 10, width 100 and border 2 span 10 to 114.
    return {a.x, a.y, int64_t{a.x} + a.width + 2 * int64_t{a.border_width},
            int64_t{a.y} + a.height + 2 * int64_t{a.border_width}};
}

// Whether part of the top-level window is hidden: by a mapped window above it, or past the
// screen's edge. Only then has the window anything to repaint once redirected.
bool partly_hidden(Display* display, ::Window top, const Box& box, const Box& screen) {
    if (intersect(box, screen).left != box.left || intersect(box, screen).right != box.right ||
        intersect(box, screen).top != box.top || intersect(box, screen).bottom != box.bottom) {
        return true;
    }
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // If the tree cannot be read the window counts as hidden, which errs towards waiting for a
    // repaint.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        return true;
    }
    bool hidden = false;
    bool above = false;  // children come bottom to top
    for (unsigned i = 0; i < count && !hidden; ++i) {
        if (children[i] == top) {
            above = true;
            continue;
        }
        if (!above) continue;
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable ||
            a.c_class != InputOutput) {
            continue;
        }
        hidden = !intersect(outer_box(a), box).empty();
    }
    if (children != nullptr) XFree(children);
    return hidden;
}

// Waits until the damage object has reported drawing and then stayed quiet, within the bounds
// above; answers at once when no drawing starts.
void wait_for_repaint(Display* display, Damage damage, int damage_event_base) {
    // A window that draws at 50 ms and last at 120 ms is done at about 220 ms; one that never
    // draws, at 400; one that never stops, at 1500. Other events are read and dropped, so nothing
    // else may depend on this connection's queue.
    const auto start = Clock::now();
    std::optional<Clock::time_point> last;
    while (true) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damage_event_base + XDamageNotify) {
                // The damage object reports only the change from undamaged to damaged. Emptying it
                // here lets the next drawing raise another event; without that, a long repaint
                // would look quiet after its first event.
                XDamageSubtract(display, damage, None, None);
                last = Clock::now();
            }
        }
        const auto now = Clock::now();
        if (now - start >= kLongestWait) return;
        if (!last && now - start >= kFirstRepaint) return;
        if (last && now - *last >= kQuiet) return;
        pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
        poll(&descriptor, 1, 10);
        // Asks the server for its pending events as well as reading what arrived.
        XSync(display, False);
    }
}

Result<RgbaImage> image_to_rgba(XImage* image, const Visual* visual, uint32_t width,
                                uint32_t height) {
    const auto size = rgba_byte_size(width, height);
    if (!size) return fail(fmt::format("Capture area {}x{} is too large", width, height));
    // The masks come from the window's visual because an image read from a pixmap carries none of
    // its own.
    auto layout = pixel_layout(image->bits_per_pixel, image->byte_order, visual->red_mask,
                               visual->green_mask, visual->blue_mask);
    if (!layout) return std::move(layout).take_error();
    RgbaImage picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(*size);
    copy_to_rgba(reinterpret_cast<const uint8_t*>(image->data),
                 static_cast<size_t>(image->bytes_per_line), width, height, *layout,
                 picture.rgba.data());
    return picture;
}

// Empty when the root's size is not available: partly_hidden then takes the window as hidden, and
// copy_raised_window finds nothing to copy.
Box screen_box(Display* display) {
    auto bounds = root_bounds(display);
    if (!bounds) return {0, 0, 0, 0};
    return {0, 0, bounds->width, bounds->height};
}

Box rect_box(const ScreenRect& rect) {
    return {rect.x, rect.y, int64_t{rect.x} + rect.width, int64_t{rect.y} + rect.height};
}

}  // namespace

bool composite_available(Display* display) {
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XCompositeQueryExtension(display, &event_base, &error_base)) return false;
    major = 0;
    minor = 4;
    if (!XCompositeQueryVersion(display, &major, &minor)) return false;
    // XCompositeNameWindowPixmap came with version 0.2. The query offers 0.4 and gets back the
    // version to use, so 0.3 or 1.0 passes and 0.1 does not.
    return major > 0 || minor >= 2;
}

// Climbs until the next parent is the root, so a client inside a window manager's frame yields the
// frame. The root itself has parent 0 and is returned as it is. A failed query or 64 steps without
// reaching the root ends in the failure below.
Result<unsigned long> x11_top_level_of(Display* display, unsigned long window) {
    ErrorTrap trap(display);
    const ::Window root = DefaultRootWindow(display);
    ::Window current = window;
    for (int depth = 0; depth < 64; ++depth) {
        ::Window window_root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, current, &window_root, &parent, &children, &count)) break;
        if (children != nullptr) XFree(children);
        if (parent == root || parent == 0) return static_cast<unsigned long>(current);
        current = parent;
    }
    (void)trap.take_error();
    return fail(fmt::format("Window {} has no place on the screen", window));
}

bool x11_shown_on_screen(Display* display, unsigned long window) {
    auto top = x11_top_level_of(display, window);
    if (!top) return false;
    ErrorTrap trap(display);
    XWindowAttributes attributes{};
    const bool known = XGetWindowAttributes(display, *top, &attributes) != 0;
    if (trap.take_error() || !known) return false;
    // Viewable means mapped, not uncovered: a window wholly behind another still counts as shown.
    return attributes.map_state == IsViewable;
}

// Needs Composite 0.2 or later and a mapped window, since an unmapped one has no off-screen
// picture to read. The rectangle is in root coordinates and is cut to the window's outer box, so
// the picture can be smaller than asked for.
Result<RgbaImage> copy_redirected_window(Display* display, unsigned long top,
                                         const ScreenRect& rect) {
    ErrorTrap trap(display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, top, &attributes) || trap.take_error()) {
        return fail(fmt::format("Window {} does not exist", top));
    }
    if (attributes.map_state != IsViewable) return fail(fmt::format("Window {} is not shown", top));
    // The window's off-screen picture starts at its outer corner and holds its border.
    const Box window = outer_box(attributes);
    // For a borderless 800x600 window at (100, 50) and a rectangle of 500x400 at (0, 0), this
    // gives (100, 50) to (500, 400): a 400x350 picture read from offset (0, 0) of the pixmap.
    const Box wanted = intersect(rect_box(rect), window);
    if (wanted.empty()) return fail(fmt::format("Window {} holds no part of its rectangle", top));
    const auto width = static_cast<uint32_t>(wanted.right - wanted.left);
    const auto height = static_cast<uint32_t>(wanted.bottom - wanted.top);

    int damage_events = 0, damage_errors = 0;
    const bool hidden = partly_hidden(display, top, window, screen_box(display));
    const bool watch = hidden && XDamageQueryExtension(display, &damage_events, &damage_errors);
    // Watched before the redirect, which is what uncovers the hidden parts.
    const Damage damage = watch ? XDamageCreate(display, top, XDamageReportNonEmpty) : 0;
    // In automatic mode the server goes on painting the window to the screen from its off-screen
    // storage, and other clients, such as a compositing manager, may redirect it at the same time.
    XCompositeRedirectWindow(display, top, CompositeRedirectAutomatic);
    XSync(display, False);
    if (auto error = trap.take_error()) {
        if (damage != 0) XDamageDestroy(display, damage);
        (void)trap.take_error();
        return fail(fmt::format("Redirecting window {} failed: {}", top, *error));
    }
    if (damage != 0) wait_for_repaint(display, damage, damage_events);

    const Pixmap pixmap = XCompositeNameWindowPixmap(display, top);
    XSync(display, False);
    Result<RgbaImage> copied = fail("no picture");
    if (auto error = trap.take_error()) {
        copied = fail(fmt::format("Naming window {}'s picture failed: {}", top, *error));
    } else {
        XImage* image =
            XGetImage(display, pixmap, static_cast<int>(wanted.left - window.left),
                      static_cast<int>(wanted.top - window.top), width, height, AllPlanes, ZPixmap);
        auto read_error = trap.take_error();
        if (image == nullptr || read_error) {
            copied = fail(fmt::format("Reading window {}'s picture failed: {}", top,
                                      read_error.value_or("no image")));
        } else {
            copied = image_to_rgba(image, attributes.visual, width, height);
        }
        if (image != nullptr) XDestroyImage(image);
        XFreePixmap(display, pixmap);
    }
    // Also reached when naming or reading failed, so the window does not stay redirected. The mode
    // must match the one used above.
    XCompositeUnredirectWindow(display, top, CompositeRedirectAutomatic);
    if (damage != 0) XDamageDestroy(display, damage);
    XSync(display, False);
    (void)trap.take_error();
    return copied;
}

// The activation request names the client, while the stacking test looks for top, because the
// root's children are the frames. The active window is read before anything changes so that it can
// be activated again at the end.
Result<RgbaImage> copy_raised_window(Display* display, unsigned long client, unsigned long top,
                                     const ScreenRect& rect) {
    const ::Window root = DefaultRootWindow(display);
    const Atom active_atom = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    const auto read_active = [&]() -> ::Window {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ::Window active = 0;
        // Xlib hands back format 32 data as an array of unsigned long, even where that is 64 bits
        // wide, hence the cast below.
        if (XGetWindowProperty(display, root, active_atom, 0, 1, False, XA_WINDOW, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr && format == 32 && count == 1) {
            active = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
        }
        if (data != nullptr) XFree(data);
        return active;
    };
    const auto activate = [&](::Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = active_atom;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // as a pager asks: no focus-stealing rules apply
        event.xclient.data.l[1] = CurrentTime;
        // The window manager receives this through the root's substructure masks and may act on it
        // later or not at all, so the caller polls on_top.
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(display, False);
    };
    const auto on_top = [&] {
        ::Window window_root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, root, &window_root, &parent, &children, &count)) return false;
        bool topmost = false;
        for (unsigned i = count; i-- > 0;) {
            XWindowAttributes a{};
            // Among the managed windows; the window manager's own input windows do not count.
            if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable ||
                a.c_class != InputOutput || a.override_redirect) {
                continue;
            }
            topmost = children[i] == top;
            break;
        }
        if (children != nullptr) XFree(children);
        return topmost;
    };

    ErrorTrap trap(display);
    const ::Window before = read_active();
    int damage_events = 0, damage_errors = 0;
    const bool watch = XDamageQueryExtension(display, &damage_events, &damage_errors);
    const Damage damage = watch ? XDamageCreate(display, top, XDamageReportNonEmpty) : 0;
    // With the window already in front nothing is activated, but the repaint wait below still runs
    // and, given a damage object, ends after 400 ms if nothing is drawn.
    if (!on_top()) {
        activate(client);
        const auto deadline = Clock::now() + kLongestWait;
        while (!on_top() && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(10));
    }
    if (damage != 0) {
        wait_for_repaint(display, damage, damage_events);
        XDamageDestroy(display, damage);
    } else {
        std::this_thread::sleep_for(kQuiet);
    }
    (void)trap.take_error();
    // The root has pixels only within the screen: a rectangle from x -50 to 150 is copied as 0 to
    // 150, narrower than asked for.
    const Box visible = intersect(rect_box(rect), screen_box(display));
    Result<RgbaImage> copied = fail(fmt::format("Window {} lies outside the screen", client));
    if (!visible.empty()) {
        copied = copy_root_rect(
            display,
            ScreenRect{static_cast<int32_t>(visible.left), static_cast<int32_t>(visible.top),
                       static_cast<uint32_t>(visible.right - visible.left),
                       static_cast<uint32_t>(visible.bottom - visible.top)});
    }
    // Runs whether or not the copy succeeded; 0 means no active window was known.
    if (before != 0 && before != client) activate(before);
    (void)trap.take_error();
    return copied;
}

}  // namespace tarn::platform::x11
