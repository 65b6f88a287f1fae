#pragma once

// The real program's main window driven as a hand would: clicks, drags and keys through XTest, and
// what the window shows read from its pixels.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace tarn::testing {

// The main page's layout in the 1200 × 800 main window: the title bar, then the toolbar, then
// the canvas beside the 304-pixel sidebar.
constexpr int kToolbarMiddle = 56 + 32;
constexpr int kCanvasMiddleX = 304 + (1200 - 304) / 2;
constexpr int kCanvasMiddleY = 120 + (800 - 120) / 2;

// Keys as a hand presses them, a moment apart: the web view takes a press and its release in
// the same instant as no key at all.
inline void press_keys(Display* display, const std::vector<KeySym>& keys) {
    const auto pause = [&] {
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    for (KeySym key : keys) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
        pause();
    }
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, *key), False, CurrentTime);
        pause();
    }
}

// A left click at a point of the screen, each step a moment apart.
inline void click_at(Display* display, int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const Bool down : {True, False}) {
        XTestFakeButtonEvent(display, 1, down, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A left-button drag at a hand's pace, so the page sees every move.
inline void drag_at(Display* display, int x0, int y0, int x1, int y1) {
    XTestFakeMotionEvent(display, -1, x0, y0, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    for (int step = 1; step <= 8; ++step) {
        XTestFakeMotionEvent(display, -1, x0 + (x1 - x0) * step / 8, y0 + (y1 - y0) * step / 8,
                             CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

// The window's top-left corner on the screen.
inline std::pair<int, int> screen_origin(Display* display, Window window) {
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y};
}

// One picture of the window's pixels as it shows them now.
class WindowPixels {
  public:
    WindowPixels(Display* display, Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes)) return;
        image_.reset(XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                               static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap));
    }
    bool ok() const { return image_ != nullptr; }
    int width() const { return image_ ? image_->width : 0; }
    int height() const { return image_ ? image_->height : 0; }
    // 0xRRGGBB.
    unsigned long at(int x, int y) const { return XGetPixel(image_.get(), x, y) & 0xFFFFFF; }

    struct Box {
        int left = 0, top = 0, width = 0, height = 0;
        int middle_x() const { return left + width / 2; }
        int middle_y() const { return top + height / 2; }
    };

    // The areas of exactly `colour`, each one piece, at least `side` pixels wide and high and
    // filled but for rounded corners; top to bottom, then left to right.
    std::vector<Box> solid_areas(unsigned long colour, int side) const {
        std::vector<Box> found;
        if (!image_) return found;
        const int w = width(), h = height();
        std::vector<uint8_t> seen(static_cast<size_t>(w) * h, 0);
        std::vector<std::pair<int, int>> stack;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (seen[static_cast<size_t>(y) * w + x] || at(x, y) != colour) continue;
                int left = x, right = x, top = y, bottom = y;
                long count = 0;
                stack.assign(1, {x, y});
                seen[static_cast<size_t>(y) * w + x] = 1;
                while (!stack.empty()) {
                    const auto [px, py] = stack.back();
                    stack.pop_back();
                    ++count;
                    left = std::min(left, px), right = std::max(right, px);
                    top = std::min(top, py), bottom = std::max(bottom, py);
                    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                        const int nx = px + dx, ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        uint8_t& mark = seen[static_cast<size_t>(ny) * w + nx];
                        if (mark || at(nx, ny) != colour) continue;
                        mark = 1;
                        stack.emplace_back(nx, ny);
                    }
                }
                const Box box{left, top, right - left + 1, bottom - top + 1};
                if (box.width >= side && box.height >= side &&
                    count * 10 >= long{box.width} * box.height * 9) {
                    found.push_back(box);
                }
            }
        }
        return found;
    }

  private:
    struct Destroy {
        void operator()(XImage* image) const { XDestroyImage(image); }
    };
    std::unique_ptr<XImage, Destroy> image_;
};

}  // namespace tarn::testing
