/*
 * Starts a private X server on an unused display number, splits its single screen into two logical
 * monitors, paints the root and starts a window manager there. The constructor's order matters:
 * DISPLAY has to name the new server before xrandr and openbox run, since neither is given a
 * display by argument. If no connection comes about, the constructor stops early, so ok() has to
 * be asked before the display is used. The destructor closes the connection, ends both children
 * and puts the previous DISPLAY back.
 */
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "program_fixture.h"
#include "quiet_spawn.h"
#include "window_manager_awake.h"

namespace tarn::testing {

// A display of its own, 3840 × 1080 with two XRandR monitors side by side and openbox, made the
// test's DISPLAY while it lives. Its root shows a pattern whose every pixel tells its place.
class TwoMonitorDisplay {
  public:
    static constexpr int kWidth = 3840, kHeight = 1080;

    TwoMonitorDisplay() {
        if (const char* outer = getenv("DISPLAY")) outer_ = outer;
        // The search starts between 600 and 899, so test processes running side by side usually
        // begin apart: process 12345 starts at 645.
        int number = 600 + static_cast<int>(getpid() % 300);
        while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
        name_ = ":" + std::to_string(number);
        xvfb_ = spawn_quietly({"Xvfb", name_, "-screen", "0", "3840x1080x24", "-nolisten", "tcp"});
        setenv("DISPLAY", name_.c_str(), 1);
        wait_until([&] { return (display_ = XOpenDisplay(name_.c_str())) != nullptr; }, 30000, 50);
        if (!display_) return;
        // Each geometry is pixels/millimetres, then the offset. An output belongs to one monitor
        // only, so the second gets none.
        run_command("xrandr --setmonitor left 1920/508x1080/286+0+0 screen >/dev/null 2>&1");
        run_command("xrandr --setmonitor right 1920/508x1080/286+1920+0 none >/dev/null 2>&1");
        paint_root();
        window_manager_ = spawn_quietly({"openbox"});
        // The window manager is up once it owns the screen's selection.
        const Atom selection = XInternAtom(display_, "WM_S0", False);
        wait_until([&] { return XGetSelectionOwner(display_, selection) != 0; }, 30000, 20);
        window_manager_awake(display_);
    }
    ~TwoMonitorDisplay() {
        // Closed while the server still runs: Xlib ends the whole process when it finds its
        // connection broken.
        if (display_) XCloseDisplay(display_);
        for (pid_t child : {window_manager_, xvfb_}) {
            // A child that did not start must be skipped, as kill(-1) would signal every process
            // this user may signal.
            if (child <= 0) continue;
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
        }
        if (outer_.empty()) {
            unsetenv("DISPLAY");
        } else {
            setenv("DISPLAY", outer_.c_str(), 1);
        }
    }
    bool ok() const { return display_ != nullptr && monitors() == 2; }
    Display* display() const { return display_; }

    // The pattern's colour at a screen point.
    static std::array<uint8_t, 3> pattern(int x, int y) {
        // At (1920, 540) this gives 127, 127 and 15060 & 0xFF = 212. Red stays equal for about 15
        // columns, so blue, moving by 7 per column, tells neighbours apart.
        return {static_cast<uint8_t>(x * 255 / (kWidth - 1)),
                static_cast<uint8_t>(y * 255 / (kHeight - 1)),
                static_cast<uint8_t>((x * 7 + y * 3) & 0xFF)};
    }

  private:
    int monitors() const {
        const std::string listed = run_command("xrandr --listmonitors 2>/dev/null");
        return listed.find("Monitors: 2") != std::string::npos ? 2 : 0;
    }

    void paint_root() {
        const int screen = DefaultScreen(display_);
        // The pixels come from malloc because XDestroyImage releases them with free.
        XImage* image = XCreateImage(display_, DefaultVisual(display_, screen), 24, ZPixmap, 0,
                                     static_cast<char*>(malloc(size_t{kWidth} * kHeight * 4)),
                                     kWidth, kHeight, 32, 0);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const auto c = pattern(x, y);
                XPutPixel(image, x, y,
                          (static_cast<unsigned long>(c[0]) << 16) |
                              (static_cast<unsigned long>(c[1]) << 8) | c[2]);
            }
        }
        const Window root = RootWindow(display_, screen);
        const Pixmap pixmap = XCreatePixmap(display_, root, kWidth, kHeight, 24);
        XPutImage(display_, pixmap, DefaultGC(display_, screen), image, 0, 0, 0, 0, kWidth,
                  kHeight);
        XDestroyImage(image);
        XSetWindowBackgroundPixmap(display_, root, pixmap);
        XClearWindow(display_, root);
        XSync(display_, False);
    }

    std::string outer_;
    std::string name_;
    pid_t xvfb_ = -1;
    pid_t window_manager_ = -1;
    Display* display_ = nullptr;
};

}  // namespace tarn::testing
