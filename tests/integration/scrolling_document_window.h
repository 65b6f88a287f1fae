#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarn::testing {

// How the viewer behaves.
struct ViewerOptions {
    // Rows scrolled by each Down Arrow or wheel notch.
    unsigned step = 40;
    bool keys = true;
    bool wheel = true;
    // A bar of its own above the document that never scrolls (RGBA, as wide as the window).
    std::vector<uint8_t> header_rgba;
    unsigned header_height = 0;
    // The viewer stops moving here, before the document's end.
    std::optional<unsigned> stuck_at;
};

// A document viewer of our own on the test display: a window showing part of a tall RGBA page
// below an optional fixed header, scrolled by each Down Arrow or wheel notch it receives, and
// focused by a click. Served by a thread with its own connection, so it keeps repainting while
// the test's thread is busy.
class ScrollingDocumentWindow {
  public:
    // `title` empty: an unmanaged window placed exactly, above everything; otherwise a window
    // the window manager manages (framed, listed, focusable like any application's).
    ScrollingDocumentWindow(std::vector<uint8_t> page_rgba, unsigned page_height, int x, int y,
                            unsigned width, unsigned height, const std::string& title = {},
                            ViewerOptions options = {})
        : page_(std::move(page_rgba)),
          page_height_(page_height),
          width_(width),
          height_(height),
          options_(std::move(options)) {
        display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        XSetWindowAttributes attributes{};
        attributes.override_redirect = title.empty() ? True : False;
        attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask;
        window_ = XCreateWindow(display_, DefaultRootWindow(display_), x, y, width, height, 0,
                                CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWEventMask, &attributes);
        gc_ = XCreateGC(display_, window_, 0, nullptr);
        if (!title.empty()) {
            XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False),
                            XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title.data()),
                            static_cast<int>(title.size()));
            const long pid = static_cast<long>(getpid());
            XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_PID", False),
                            XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&pid), 1);
            XSizeHints hints{};
            hints.flags = USPosition | USSize;
            hints.x = x;
            hints.y = y;
            hints.width = static_cast<int>(width);
            hints.height = static_cast<int>(height);
            XSetWMNormalHints(display_, window_, &hints);
        }
        XMapRaised(display_, window_);
        XSync(display_, False);
        thread_ = std::thread([this] { serve(); });
    }

    ~ScrollingDocumentWindow() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (!display_) return;
        XFreeGC(display_, gc_);
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }

    bool ok() const { return display_ != nullptr; }
    unsigned scrolled() const { return offset_; }
    unsigned key_presses() const { return key_presses_; }
    unsigned wheel_notches() const { return wheel_notches_; }
    bool painted() const { return paints_ > 0; }

  private:
    void serve() {
        pollfd descriptor{ConnectionNumber(display_), POLLIN, 0};
        while (!stop_) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == Expose && event.xexpose.count == 0) paint();
                if (event.type == ButtonPress && event.xbutton.button == Button1)
                    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
                if (event.type == ButtonPress && event.xbutton.button == Button5) {
                    ++wheel_notches_;
                    if (options_.wheel) scroll();
                }
                if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_Down) {
                    ++key_presses_;
                    if (options_.keys) scroll();
                }
            }
            XFlush(display_);
            poll(&descriptor, 1, 10);
        }
    }

    void scroll() {
        const unsigned rows = height_ - options_.header_height;
        unsigned last = page_height_ > rows ? page_height_ - rows : 0;
        if (options_.stuck_at) last = std::min(last, *options_.stuck_at);
        offset_ = std::min(offset_ + options_.step, last);
        paint();
    }

    void paint() {
        // 24-bit TrueColor with 32-bit pixels, blue in the low byte: the virtual display's own.
        std::vector<char> pixels(size_t{width_} * height_ * 4);
        for (unsigned row = 0; row < height_; ++row) {
            const unsigned header = options_.header_height;
            const uint8_t* in =
                row < header
                    ? &options_.header_rgba[size_t{row} * width_ * 4]
                    : &page_[(size_t{std::min(row - header + offset_, page_height_ - 1)} * width_) *
                             4];
            char* out = &pixels[size_t{row} * width_ * 4];
            for (unsigned col = 0; col < width_; ++col, in += 4, out += 4) {
                out[0] = static_cast<char>(in[2]);
                out[1] = static_cast<char>(in[1]);
                out[2] = static_cast<char>(in[0]);
                out[3] = 0;
            }
        }
        XImage* image = XCreateImage(display_, DefaultVisual(display_, DefaultScreen(display_)), 24,
                                     ZPixmap, 0, pixels.data(), width_, height_, 32, 0);
        XPutImage(display_, window_, gc_, image, 0, 0, 0, 0, width_, height_);
        image->data = nullptr;  // owned by the vector
        XDestroyImage(image);
        XSync(display_, False);
        ++paints_;
    }

    std::vector<uint8_t> page_;
    unsigned page_height_;
    unsigned width_;
    unsigned height_;
    ViewerOptions options_;
    Display* display_ = nullptr;
    ::Window window_ = 0;
    GC gc_{};
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<unsigned> offset_{0};
    std::atomic<unsigned> key_presses_{0};
    std::atomic<unsigned> wheel_notches_{0};
    std::atomic<unsigned> paints_{0};
};

}  // namespace tarn::testing
