#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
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
    // A clock in the header, redrawn every 50 ms: its box in the header's own pixels.
    struct Box {
        unsigned x = 0, y = 0, width = 0, height = 0;
    };
    std::optional<Box> header_clock;
    // Above 0 the document is a list of items this many rows high: a click selects the item
    // under it, and the Down Arrow moves the selection to the next item while that one is in
    // view, scrolling only after that. The selected item is drawn inverted; the wheel scrolls
    // and leaves the selection alone.
    unsigned item_rows = 0;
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
    unsigned clock_ticks() const { return clock_; }
    // The item selected, in list mode; -1 before the first click.
    int selected() const { return selected_; }
    // Where the last left click landed, in the window's own pixels.
    std::optional<std::pair<int, int>> last_click() const {
        std::lock_guard lock(click_mutex_);
        return last_click_;
    }
    // The same, in the screen's pixels.
    std::optional<std::pair<int, int>> last_click_on_screen() const {
        std::lock_guard lock(click_mutex_);
        return last_click_on_screen_;
    }

    // The clock's picture at a tick: every tick its own.
    static std::array<uint8_t, 3> clock_pixel(unsigned tick, unsigned x, unsigned y) {
        return {static_cast<uint8_t>(tick * 37 + x), static_cast<uint8_t>(90 + (tick * 11) % 120),
                static_cast<uint8_t>(y * 9 + tick)};
    }

  private:
    void serve() {
        pollfd descriptor{ConnectionNumber(display_), POLLIN, 0};
        auto next_tick = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (!stop_) {
            if (options_.header_clock && std::chrono::steady_clock::now() >= next_tick) {
                ++clock_;
                next_tick += std::chrono::milliseconds(50);
                paint();
            }
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == Expose && event.xexpose.count == 0) paint();
                if (event.type == ButtonPress && event.xbutton.button == Button1) {
                    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
                    {
                        std::lock_guard lock(click_mutex_);
                        last_click_ = std::pair{event.xbutton.x, event.xbutton.y};
                        last_click_on_screen_ =
                            std::pair{event.xbutton.x_root, event.xbutton.y_root};
                    }
                    const int row = event.xbutton.y - static_cast<int>(options_.header_height);
                    if (options_.item_rows > 0 && row >= 0) {
                        selected_ = static_cast<int>((row + offset_) / options_.item_rows);
                        paint();
                    }
                }
                if (event.type == ButtonPress && event.xbutton.button == Button5) {
                    ++wheel_notches_;
                    if (options_.wheel) scroll();
                }
                if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_Up &&
                    options_.keys) {
                    scroll_up();
                }
                if (event.type == ButtonPress && event.xbutton.button == Button4 &&
                    options_.wheel) {
                    scroll_up();
                }
                if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_Down) {
                    ++key_presses_;
                    if (options_.keys) down_arrow();
                }
            }
            XFlush(display_);
            poll(&descriptor, 1, 10);
        }
    }

    void down_arrow() {
        if (options_.item_rows == 0 || selected_ < 0) {
            scroll();
            return;
        }
        // The next item, when it is wholly in view, is selected without scrolling.
        const unsigned rows = height_ - options_.header_height;
        const unsigned next_end = (static_cast<unsigned>(selected_) + 2) * options_.item_rows;
        ++selected_;
        if (next_end <= offset_ + rows) {
            paint();
        } else {
            scroll();
        }
    }

    // A viewer that hangs answers no input at all.
    void scroll_up() {
        if (options_.stuck_at && offset_ >= *options_.stuck_at) return;
        offset_ -= std::min<unsigned>(offset_, options_.step);
        paint();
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
            const unsigned page_row = std::min(row - header + offset_, page_height_ - 1);
            const uint8_t* in = row < header ? &options_.header_rgba[size_t{row} * width_ * 4]
                                             : &page_[(size_t{page_row} * width_) * 4];
            const bool inverted = row >= header && options_.item_rows > 0 && selected_ >= 0 &&
                                  page_row / options_.item_rows == static_cast<unsigned>(selected_);
            const auto& clock = options_.header_clock;
            char* out = &pixels[size_t{row} * width_ * 4];
            for (unsigned col = 0; col < width_; ++col, in += 4, out += 4) {
                std::array<uint8_t, 3> rgb{in[0], in[1], in[2]};
                if (inverted)
                    rgb = {uint8_t(255 - rgb[0]), uint8_t(255 - rgb[1]), uint8_t(255 - rgb[2])};
                if (clock && row < header && col >= clock->x && col < clock->x + clock->width &&
                    row >= clock->y && row < clock->y + clock->height) {
                    rgb = clock_pixel(clock_, col - clock->x, row - clock->y);
                }
                out[0] = static_cast<char>(rgb[2]);
                out[1] = static_cast<char>(rgb[1]);
                out[2] = static_cast<char>(rgb[0]);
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
    std::atomic<unsigned> clock_{0};
    std::atomic<int> selected_{-1};
    mutable std::mutex click_mutex_;
    std::optional<std::pair<int, int>> last_click_;
    std::optional<std::pair<int, int>> last_click_on_screen_;
};

}  // namespace tarn::testing
