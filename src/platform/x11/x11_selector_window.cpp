#include "platform/x11/x11_selector_window.h"

#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/format.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_error_trap.h"
#include "platform/x11/xlib.h"

namespace tarn::platform::x11 {
namespace {

// The hotkey that opened the selector may still hold the keyboard for a moment.
constexpr auto kGrabPatience = std::chrono::milliseconds(1500);
constexpr auto kGrabRetry = std::chrono::milliseconds(10);
constexpr auto kMapPatience = std::chrono::milliseconds(3000);
constexpr int kStopPollMilliseconds = 50;

constexpr double kOutlineWidth = 3;
constexpr double kOutlineRed = 27 / 255.0;
constexpr double kOutlineGreen = 50 / 255.0;
constexpr double kOutlineBlue = 0;
constexpr double kFontSize = 16;
// Cairo takes doubles; far outside any window, yet exact.
constexpr int64_t kFarAway = int64_t{1} << 24;

struct Box {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
};

Box united(const Box& a, const Box& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

Box clipped(const Box& box, int64_t width, int64_t height) {
    return {std::clamp<int64_t>(box.left, 0, width), std::clamp<int64_t>(box.top, 0, height),
            std::clamp<int64_t>(box.right, 0, width), std::clamp<int64_t>(box.bottom, 0, height)};
}

double near(int64_t value) {
    return static_cast<double>(std::clamp(value, -kFarAway, kFarAway));
}

class X11SelectorWindow final : public SelectorWindow {
  public:
    X11SelectorWindow(Connection connection, const std::atomic<bool>& stop)
        : connection_(std::move(connection)), stop_(stop) {}

    ~X11SelectorWindow() override {
        Display* display = connection_.display();
        ErrorTrap trap(display);
        XUngrabKeyboard(display, CurrentTime);
        XUngrabPointer(display, CurrentTime);
        if (back_surface_) cairo_surface_destroy(back_surface_);
        if (background_surface_) cairo_surface_destroy(background_surface_);
        if (window_) XDestroyWindow(display, window_);
        if (back_) XFreePixmap(display, back_);
        if (background_) XFreePixmap(display, background_);
        if (gc_) XFreeGC(display, gc_);
        if (cursor_) XFreeCursor(display, cursor_);
        (void)trap.take_error();
    }

    Status create(const SelectorWindowSpec& spec);
    Status map_and_grab();

    SelectorInput next_input() override;
    void draw(const SelectorDrawing& drawing) override;
    std::optional<SelectorInput> pointer() override;

  private:
    Box paint_drawing(cairo_t* cr, const SelectorDrawing& drawing);
    void show(const Box& box);

    Connection connection_;
    const std::atomic<bool>& stop_;
    ::Window window_ = 0;
    Pixmap background_ = 0;
    Pixmap back_ = 0;
    GC gc_ = nullptr;
    Cursor cursor_ = 0;
    cairo_surface_t* background_surface_ = nullptr;
    cairo_surface_t* back_surface_ = nullptr;
    Atom wm_delete_ = 0;
    int64_t width_ = 0;
    int64_t height_ = 0;
    Box shown_;
    bool closed_ = false;
};

// The picture as cairo's native 32-bit xRGB, uploaded into a pixmap of the screen's format.
Status upload_picture(cairo_surface_t* target, const RgbaImage& picture) {
    cairo_surface_t* image = cairo_image_surface_create(
        CAIRO_FORMAT_RGB24, static_cast<int>(picture.width), static_cast<int>(picture.height));
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return fail("Failed to create the selector window: the picture is too large");
    }
    cairo_surface_flush(image);
    unsigned char* rows = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (uint32_t y = 0; y < picture.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(rows + static_cast<size_t>(y) * stride);
        const uint8_t* from = picture.rgba.data() + size_t{y} * picture.width * 4;
        for (uint32_t x = 0; x < picture.width; ++x, from += 4) {
            row[x] = uint32_t{from[0]} << 16 | uint32_t{from[1]} << 8 | from[2];
        }
    }
    cairo_surface_mark_dirty(image);
    cairo_t* cr = cairo_create(target);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(image);
    return {};
}

Status X11SelectorWindow::create(const SelectorWindowSpec& spec) {
    Display* display = connection_.display();
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    if (visual->c_class != TrueColor || depth < 24) {
        return fail("The screen's visual is not supported");
    }
    width_ = spec.area.width;
    height_ = spec.area.height;
    if (spec.picture.width != spec.area.width || spec.picture.height != spec.area.height ||
        width_ > 32767 || height_ > 32767) {
        return fail("Failed to create the selector window: the area does not fit the display");
    }

    ErrorTrap trap(display);
    const ::Window root = connection_.root();
    const auto w = static_cast<unsigned>(width_);
    const auto h = static_cast<unsigned>(height_);
    cursor_ = XCreateFontCursor(display, XC_crosshair);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixmap = None;
    attributes.cursor = cursor_;
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | StructureNotifyMask | FocusChangeMask;
    window_ = XCreateWindow(display, root, spec.area.x, spec.area.y, w, h, 0, depth, InputOutput,
                            visual, CWOverrideRedirect | CWBackPixmap | CWCursor | CWEventMask,
                            &attributes);
    XClassHint hint{};
    hint.res_name = const_cast<char*>("tarn-screenshot");
    hint.res_class = const_cast<char*>(kSelectorWindowClass);
    XSetClassHint(display, window_, &hint);
    XStoreName(display, window_, "Tarn Native Region Selector");
    const long pid = static_cast<long>(getpid());
    XChangeProperty(display, window_, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    wm_delete_ = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window_, &wm_delete_, 1);

    background_ = XCreatePixmap(display, window_, w, h, static_cast<unsigned>(depth));
    back_ = XCreatePixmap(display, window_, w, h, static_cast<unsigned>(depth));
    gc_ = XCreateGC(display, window_, 0, nullptr);
    if (auto error = trap.take_error()) {
        return fail(fmt::format("Failed to create the selector window: {}", *error));
    }
    background_surface_ =
        cairo_xlib_surface_create(display, background_, visual, static_cast<int>(w), static_cast<int>(h));
    back_surface_ =
        cairo_xlib_surface_create(display, back_, visual, static_cast<int>(w), static_cast<int>(h));
    if (auto uploaded = upload_picture(background_surface_, spec.picture); !uploaded) {
        return uploaded;
    }
    cairo_t* cr = cairo_create(back_surface_);
    cairo_set_source_surface(cr, background_surface_, 0, 0);
    cairo_paint(cr);
    shown_ = paint_drawing(cr, spec.first);
    cairo_destroy(cr);
    cairo_surface_flush(back_surface_);
    if (auto error = trap.take_error()) {
        return fail(fmt::format("Failed to create the selector window: {}", *error));
    }
    return {};
}

Status X11SelectorWindow::map_and_grab() {
    Display* display = connection_.display();
    XMapRaised(display, window_);
    XFlush(display);
    // Grabs need a viewable window.
    const auto map_deadline = std::chrono::steady_clock::now() + kMapPatience;
    for (bool mapped = false; !mapped;) {
        XEvent event;
        while (!mapped && XCheckTypedWindowEvent(display, window_, MapNotify, &event)) {
            mapped = true;
        }
        if (mapped) break;
        if (std::chrono::steady_clock::now() > map_deadline) {
            return fail("Failed to create the selector window: it was never shown");
        }
        pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
        poll(&descriptor, 1, 10);
    }
    show({0, 0, width_, height_});

    const auto deadline = std::chrono::steady_clock::now() + kGrabPatience;
    int pointer = GrabNotViewable;
    while ((pointer = XGrabPointer(display, window_, False,
                                   ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                   GrabModeAsync, GrabModeAsync, None, cursor_, CurrentTime)) !=
               GrabSuccess &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kGrabRetry);
    }
    if (pointer != GrabSuccess) return fail("Failed to grab the pointer: another program holds it");
    int keyboard = GrabNotViewable;
    while ((keyboard = XGrabKeyboard(display, window_, False, GrabModeAsync, GrabModeAsync,
                                     CurrentTime)) != GrabSuccess &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kGrabRetry);
    }
    if (keyboard != GrabSuccess) {
        return fail("Failed to grab the keyboard: another program holds it");
    }
    return {};
}

Box X11SelectorWindow::paint_drawing(cairo_t* cr, const SelectorDrawing& drawing) {
    Box painted;
    if (drawing.outline) {
        const SelectorRect& r = *drawing.outline;
        cairo_set_source_rgb(cr, kOutlineRed, kOutlineGreen, kOutlineBlue);
        cairo_set_line_width(cr, kOutlineWidth);
        cairo_rectangle(cr, near(r.x) + 0.5, near(r.y) + 0.5, near(std::max<int64_t>(r.width - 1, 0)),
                        near(std::max<int64_t>(r.height - 1, 0)));
        cairo_stroke(cr);
        painted = {r.x - 2, r.y - 2, r.x + r.width + 2, r.y + r.height + 2};
    }
    if (!drawing.text.empty()) {
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, kFontSize);
        cairo_font_extents_t font{};
        cairo_font_extents(cr, &font);
        cairo_text_extents_t text{};
        cairo_text_extents(cr, drawing.text.c_str(), &text);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_move_to(cr, near(drawing.text_x), near(drawing.text_y) + font.ascent);
        cairo_show_text(cr, drawing.text.c_str());
        const Box box{drawing.text_x - 2, drawing.text_y - 2,
                      drawing.text_x + static_cast<int64_t>(text.x_advance + text.width) + 4,
                      drawing.text_y + static_cast<int64_t>(font.height) + 4};
        painted = united(painted, box);
    }
    return clipped(painted, width_, height_);
}

void X11SelectorWindow::show(const Box& box) {
    if (box.empty()) return;
    XCopyArea(connection_.display(), back_, window_, gc_, static_cast<int>(box.left),
              static_cast<int>(box.top), static_cast<unsigned>(box.right - box.left),
              static_cast<unsigned>(box.bottom - box.top), static_cast<int>(box.left),
              static_cast<int>(box.top));
}

void X11SelectorWindow::draw(const SelectorDrawing& drawing) {
    if (closed_) return;
    // Only what the old and the new drawing cover is put back and drawn again.
    cairo_t* cr = cairo_create(back_surface_);
    const Box old = shown_;
    if (!old.empty()) {
        cairo_rectangle(cr, near(old.left), near(old.top), near(old.right - old.left),
                        near(old.bottom - old.top));
        cairo_clip(cr);
        cairo_set_source_surface(cr, background_surface_, 0, 0);
        cairo_paint(cr);
        cairo_reset_clip(cr);
    }
    shown_ = paint_drawing(cr, drawing);
    cairo_destroy(cr);
    cairo_surface_flush(back_surface_);
    show(united(old, shown_));
    XFlush(connection_.display());
}

std::optional<SelectorInput> X11SelectorWindow::pointer() {
    Display* display = connection_.display();
    ::Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned mask = 0;
    if (!XQueryPointer(display, window_, &root, &child, &root_x, &root_y, &x, &y, &mask)) {
        return std::nullopt;
    }
    return SelectorInput{SelectorInput::Kind::pointer_moved, x, y};
}

SelectorInput X11SelectorWindow::next_input() {
    Display* display = connection_.display();
    const SelectorInput closed{SelectorInput::Kind::closed, 0, 0};
    while (!closed_) {
        if (stop_) {
            closed_ = true;
            break;
        }
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            switch (event.type) {
                case MotionNotify: {
                    // Only the latest position counts; older ones would only be drawn over.
                    while (XCheckTypedWindowEvent(display, window_, MotionNotify, &event)) {
                    }
                    return {SelectorInput::Kind::pointer_moved, event.xmotion.x, event.xmotion.y};
                }
                case ButtonPress:
                    if (event.xbutton.button == Button1) {
                        return {SelectorInput::Kind::left_pressed, event.xbutton.x,
                                event.xbutton.y};
                    }
                    break;
                case ButtonRelease:
                    if (event.xbutton.button == Button1) {
                        return {SelectorInput::Kind::left_released, event.xbutton.x,
                                event.xbutton.y};
                    }
                    break;
                case KeyPress:
                    if (XLookupKeysym(&event.xkey, 0) == XK_Escape) {
                        return {SelectorInput::Kind::escape, 0, 0};
                    }
                    break;
                case Expose:
                    show({event.xexpose.x, event.xexpose.y,
                          int64_t{event.xexpose.x} + event.xexpose.width,
                          int64_t{event.xexpose.y} + event.xexpose.height});
                    break;
                case FocusOut:
                    // Our keyboard grab ended without us: the selector cannot be left any more.
                    if (event.xfocus.mode == NotifyUngrab) closed_ = true;
                    break;
                case UnmapNotify:
                case DestroyNotify:
                    closed_ = true;
                    break;
                case ClientMessage:
                    if (static_cast<Atom>(event.xclient.data.l[0]) == wm_delete_) closed_ = true;
                    break;
                default:
                    break;
            }
            if (closed_) return closed;
        }
        XFlush(display);
        pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
        if (poll(&descriptor, 1, kStopPollMilliseconds) > 0 &&
            (descriptor.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            closed_ = true;
        }
    }
    return closed;
}

}  // namespace

Result<std::unique_ptr<SelectorWindow>> open_x11_selector_window(const SelectorWindowSpec& spec,
                                                                 const std::string& display_name) {
    auto connection = Connection::open(display_name);
    if (!connection) return std::move(connection).take_error();
    auto window = std::make_unique<X11SelectorWindow>(std::move(*connection), spec.stop);
    if (auto created = window->create(spec); !created) return std::move(created).take_error();
    if (auto shown = window->map_and_grab(); !shown) return std::move(shown).take_error();
    return std::unique_ptr<SelectorWindow>(std::move(window));
}

}  // namespace tarn::platform::x11
