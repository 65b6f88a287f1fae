#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace tarn::testing {

using Rgb = std::array<uint8_t, 3>;

// Gives `window` a background of the pixels `colour_at` draws (window-local coordinates). The
// server repaints a background by itself whenever the window is uncovered, so what is on screen
// stays known without an expose handler. False when the screen is not 8 bits per channel.
inline bool set_background_pixels(Display* display, ::Window window, unsigned width,
                                  unsigned height,
                                  const std::function<Rgb(unsigned x, unsigned y)>& colour_at) {
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    const unsigned long masks[3] = {visual->red_mask, visual->green_mask, visual->blue_mask};
    for (unsigned long mask : masks) {
        if (std::popcount(mask) != 8) return false;
    }

    XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                                 width, height, 32, 0);
    if (image == nullptr) return false;
    image->data =
        static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * height));
    if (image->data == nullptr) {
        XDestroyImage(image);
        return false;
    }
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const Rgb colour = colour_at(x, y);
            unsigned long pixel = 0;
            for (int c = 0; c < 3; ++c) {
                pixel |= static_cast<unsigned long>(colour[c]) << std::countr_zero(masks[c]);
            }
            XPutPixel(image, static_cast<int>(x), static_cast<int>(y), pixel);
        }
    }

    const Pixmap pixmap =
        XCreatePixmap(display, window, width, height, static_cast<unsigned>(depth));
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, width, height);
    XFreeGC(display, gc);
    XDestroyImage(image);
    XSetWindowBackgroundPixmap(display, window, pixmap);
    // The window keeps its own reference to the pixmap.
    XFreePixmap(display, pixmap);
    XClearWindow(display, window);
    XSync(display, False);
    return true;
}

}  // namespace tarn::testing
