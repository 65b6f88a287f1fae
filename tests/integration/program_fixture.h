#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tree_removal.h"
#include "x11_window_icon.h"

namespace tarn::testing {

namespace fs = std::filesystem;

// Polls `done` every `poll_ms` until it holds or the time is up. The time only stops a hang: it
// leaves room for a machine whose every core is taken three times over.
inline bool wait_until(const std::function<bool()>& done, int timeout_ms = 60000,
                       int poll_ms = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
    }
    return done();
}

// Whether a viewable top-level window covers the rectangle: an overlay over a monitor.
inline bool window_covers(Display* display, int left, int top, int width, int height) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
        found = a.x <= left && a.y <= top && a.x + a.width >= left + width &&
                a.y + a.height >= top + height;
    }
    if (children) XFree(children);
    return found;
}

// The real program in a home folder of its own, on the test's display.
class Program {
  public:
    Program() {
        char pattern[] = "/tmp/tarn-program-XXXXXX";
        root_ = mkdtemp(pattern);
        fs::create_directories(root_ / "config");
        fs::create_directories(root_ / "data");
        fs::create_directories(root_ / "run");
        ::chmod((root_ / "run").c_str(), 0700);
    }
    ~Program() {
        stop();
        remove_tree_when_free(root_);
    }

    void write_settings(const std::string& json) {
        fs::create_directories(root_ / "config/Tarn Screenshot");
        std::ofstream(root_ / "config/Tarn Screenshot/settings.json") << json;
    }

    // Variables the program starts with on top of the test's own environment.
    void set_env(const std::string& name, const std::string& value) {
        env_.emplace_back(name, value);
    }

    pid_t start(const std::vector<std::string>& extra = {}) {
        const pid_t child = fork();
        if (child == 0) {
            // Both streams go to one log, appended to by every launch.
            const int log =
                ::open(log_path().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (log >= 0) {
                dup2(log, STDOUT_FILENO);
                dup2(log, STDERR_FILENO);
            }
            for (const auto& [name, value] : env_) setenv(name.c_str(), value.c_str(), 1);
            setenv("HOME", root_.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
            setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
            std::vector<std::string> args{TARN_PROGRAM_PATH};
            args.insert(args.end(), extra.begin(), extra.end());
            std::vector<char*> argv;
            for (auto& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        pid_ = child;
        return child;
    }

    // Runs a second launch to its end and answers its exit code.
    int second_launch(const std::vector<std::string>& extra) {
        Program* self = this;
        const pid_t first = pid_;
        const pid_t second = self->start(extra);
        pid_ = first;
        int status = 0;
        waitpid(second, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The exit code once the program ended within the time, else nullopt. The launcher the test
    // started is reaped; the program proper, its child, ends with it but may still be going
    // down, so the answer waits until nothing listens on the instance's socket any more: a
    // launch right after would otherwise hand over to a process that never answers.
    std::optional<int> wait_exit(int timeout_ms) {
        std::optional<int> code;
        wait_until(
            [&] {
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
                code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                pid_ = -1;
                return true;
            },
            timeout_ms);
        if (code) wait_until([this] { return !instance_listening(); }, 10000);
        return code;
    }

    // Whether a running instance's socket takes connections.
    bool instance_listening() const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (root_ / "run/com.tarn.screenshot.sock").string();
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        const bool connected =
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return connected;
    }

    // The program proper: the child the launcher started, and starts again should it be killed;
    // 0 when none came within the time.
    pid_t program_proper(int timeout_ms = 60000) const {
        const std::string id = std::to_string(pid_);
        pid_t child = 0;
        wait_until(
            [&] {
                std::ifstream children("/proc/" + id + "/task/" + id + "/children");
                child = 0;
                children >> child;
                return child > 0;
            },
            timeout_ms);
        return child;
    }

    void send_signal(int signal_number) {
        if (pid_ > 0) kill(pid_, signal_number);
    }

    bool running() {
        if (pid_ <= 0) return false;
        int status = 0;
        return waitpid(pid_, &status, WNOHANG) == 0;
    }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        if (!wait_exit(5000)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    // What the program's launches wrote to standard output and standard error so far.
    std::string log() const {
        std::ifstream file(log_path());
        return std::string((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    }
    // How often `text` appears in the log.
    size_t log_count(const std::string& text) const {
        const std::string all = log();
        size_t count = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++count;
        return count;
    }

    // Whether the program has registered its global shortcuts, so a key press now reaches it.
    bool hotkeys_active(int timeout_ms = 60000) const {
        return wait_until([this] { return log_count("Active global shortcuts: ") > 0; },
                          timeout_ms);
    }

    // The main page's script runs and takes input: painted is not enough, as the first presses
    // on a page whose script has not begun are lost.
    bool page_listening(int timeout_ms = 60000) const {
        return wait_until([this] { return log_count("[main page] listening") > 0; }, timeout_ms);
    }

    const fs::path& root() const { return root_; }
    fs::path log_path() const { return root_ / "program.log"; }
    fs::path diagnostics_counters() const {
        return root_ / "data/com.tarn.screenshot/diagnostics/counters.json";
    }
    fs::path library_manifest() const {
        return root_ / "data/com.tarn.screenshot/library/manifest.json";
    }

  private:
    fs::path root_;
    std::vector<std::pair<std::string, std::string>> env_;
    pid_t pid_ = -1;
};

// Top-level windows of the display by title, through a connection of the test's own.
class Desktop {
  public:
    Desktop() : display_(XOpenDisplay(nullptr)) {}
    ~Desktop() {
        if (display_) XCloseDisplay(display_);
    }
    Display* display() const { return display_; }

    // The mapped client window titled `title`, or 0.
    Window find_mapped(const std::string& title) {
        Window found = 0;
        walk(DefaultRootWindow(display_), [&](Window window) {
            if (found || window_title(window) != title) return;
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, window, &attributes) &&
                attributes.map_state == IsViewable) {
                found = window;
            }
        });
        return found;
    }

    // The ICCCM state of the client window titled `title`, mapped or not: NormalState,
    // IconicState (minimized), or WithdrawnState when it has none (hidden); nullopt without such a
    // window.
    std::optional<long> wm_state(const std::string& title) {
        std::optional<long> state;
        const Atom wm_state_atom = XInternAtom(display_, "WM_STATE", False);
        walk(DefaultRootWindow(display_), [&](Window window) {
            if (state || window_title(window) != title) return;
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            state = WithdrawnState;
            if (XGetWindowProperty(display_, window, wm_state_atom, 0, 2, False, wm_state_atom,
                                   &type, &format, &count, &after, &data) == Success &&
                data) {
                if (format == 32 && count >= 1) state = reinterpret_cast<long*>(data)[0];
                XFree(data);
            }
        });
        return state;
    }

    // Holds a combination (modifiers first, the main key last) on the root window with every
    // lock-key variant, as another program's hotkey would. Kept until this connection closes.
    bool grab_combination(const std::vector<KeySym>& keys) {
        unsigned modifiers = 0;
        for (size_t i = 0; i + 1 < keys.size(); ++i) modifiers |= modifier_mask(keys[i]);
        const KeyCode code = XKeysymToKeycode(display_, keys.back());
        if (code == 0) return false;
        for (unsigned locks :
             {0u, unsigned{LockMask}, unsigned{Mod2Mask}, unsigned{LockMask | Mod2Mask}}) {
            XGrabKey(display_, code, modifiers | locks, DefaultRootWindow(display_), False,
                     GrabModeAsync, GrabModeAsync);
        }
        XSync(display_, False);
        return true;
    }

    // Presses the keys in order and releases them in reverse, through the XTest extension.
    void press_combination(const std::vector<KeySym>& keys) {
        for (KeySym key : keys)
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), True, CurrentTime);
        for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *key), False, CurrentTime);
        }
        XSync(display_, False);
    }

    // Moves the pointer to a point of the screen, through the XTest extension.
    void move_pointer(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XSync(display_, False);
    }

    // A left-button drag from one point of the screen to another, in `steps` equal moves.
    void drag(int from_x, int from_y, int to_x, int to_y, int steps = 10) {
        move_pointer(from_x, from_y);
        XTestFakeButtonEvent(display_, Button1, True, CurrentTime);
        XSync(display_, False);
        for (int i = 1; i <= steps; ++i) {
            move_pointer(from_x + (to_x - from_x) * i / steps,
                         from_y + (to_y - from_y) * i / steps);
        }
        XTestFakeButtonEvent(display_, Button1, False, CurrentTime);
        XSync(display_, False);
        // The window manager's click-to-focus grab freezes the pointer from the press until it
        // lets the press through to the window. The server keeps the release queued until then
        // and delivers it where the pointer is by that time, so keys and moves sent meanwhile
        // would reach the window first and turn the click into a drag to the next input's place.
        // The next input waits until the server has taken the release and the button is up.
        wait_until([&] { return !button_held(); }, 30000, 2);
    }

    // Whether the server still has a pointer button down.
    bool button_held() {
        Window root = 0;
        Window child = 0;
        int root_x = 0;
        int root_y = 0;
        int x = 0;
        int y = 0;
        unsigned mask = 0;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &root_x, &root_y, &x,
                      &y, &mask);
        return (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
    }

    // The window's top-left corner on the screen and its size, or nothing.
    std::optional<std::array<int, 4>> screen_geometry(Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes)) return std::nullopt;
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        return std::array<int, 4>{x, y, attributes.width, attributes.height};
    }

    // Asks the window to close, as its frame's close button does.
    void request_close(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }

    // Closes a window that the program is bringing back, once that restore has ended with the
    // focus, and again should a second restore still on its way map it once more, as a user
    // would; true once it has stayed closed for half a second.
    bool close_once_restored(Window window) {
        if (!wait_until([&] { return focused(window); }, 30000)) return false;
        const auto viewable = [&] {
            XWindowAttributes attributes;
            return XGetWindowAttributes(display_, window, &attributes) &&
                   attributes.map_state == IsViewable;
        };
        return wait_until(
            [&] {
                if (viewable()) request_close(window);
                return wait_until([&] { return !viewable(); }, 3000) && !wait_until(viewable, 500);
            },
            20000, 0);
    }

    // The window's pixel at (x, y) as 0xRRGGBB, or nothing.
    std::optional<unsigned long> pixel(Window window, int x, int y) {
        XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return std::nullopt;
        const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return value;
    }

    // Asks the window manager to minimise the window, as its frame's button does.
    void iconify(Window window) {
        XIconifyWindow(display_, window, DefaultScreen(display_));
        XFlush(display_);
    }

    // The window the window manager gave the focus to, or 0.
    Window active_window() {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        Window active = 0;
        if (XGetWindowProperty(display_, DefaultRootWindow(display_),
                               XInternAtom(display_, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                               XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data) {
            if (count == 1) active = *reinterpret_cast<const Window*>(data);
            XFree(data);
        }
        return active;
    }

    // Whether the window has the keyboard: the server's input focus is in it, and the window
    // manager names it active. The name alone tells nothing after a hide: the window manager
    // leaves it on a window it unmapped, so it is already true before that window is back.
    bool focused(Window window) {
        if (active_window() != window) return false;
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        const Window root_window = DefaultRootWindow(display_);
        // The focus may sit on a child the toolkit keeps for it.
        while (focus != None && focus != PointerRoot && focus != root_window) {
            if (focus == window) return true;
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display_, focus, &root, &parent, &children, &count)) return false;
            if (children) XFree(children);
            focus = parent;
        }
        return false;
    }

    // The window's _NET_WM_ICON: width, height and ARGB pixels of each icon, back to back.
    std::vector<unsigned long> icons(Window window) { return x11_window_icons(display_, window); }

    // How many different colours the window shows (a blank page shows one or two).
    size_t colour_count(Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes)) return 0;
        XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (!image) return 0;
        std::set<unsigned long> colours;
        for (int y = 0; y < image->height; y += 3) {
            for (int x = 0; x < image->width; x += 3) colours.insert(XGetPixel(image, x, y));
        }
        XDestroyImage(image);
        return colours.size();
    }

  private:
    static unsigned modifier_mask(KeySym key) {
        switch (key) {
            case XK_Control_L:
            case XK_Control_R:
                return ControlMask;
            case XK_Shift_L:
            case XK_Shift_R:
                return ShiftMask;
            case XK_Alt_L:
            case XK_Alt_R:
                return Mod1Mask;
            default:
                return Mod4Mask;
        }
    }

    std::string window_title(Window window) {
        Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
        Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(display_, window, name, 0, 1024, False, utf8, &type, &format, &count,
                               &after, &data) == Success &&
            data) {
            title.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        return title;
    }

    void walk(Window window, const std::function<void(Window)>& visit) {
        visit(window);
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, window, &root, &parent, &children, &count)) return;
        for (unsigned i = 0; i < count; ++i) walk(children[i], visit);
        if (children) XFree(children);
    }

    Display* display_;
};

}  // namespace tarn::testing
