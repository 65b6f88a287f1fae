/*
 * Shows a picture in a frameless window over part of the screen, draws an outline and a text on it
 * and reports pointer moves, the left button and Escape. Opening creates the window, uploads the
 * picture as its background, maps it and grabs pointer and keyboard. After that, next_input
 * delivers inputs and draw replaces the drawing: it clears what the last one covered, which brings
 * the picture back, and paints again. The current drawing and its covered area are remembered for
 * this and for repainting after an Expose. Once closed, next_input answers closed and draw does
 * nothing.
 */
#include "platform/x11/x11_selector_window.h"

#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/format.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_pixels.h"
#include "platform/x11/x11_shared_image.h"
#include "platform/x11/xlib.h"

namespace tarn::platform::x11 {
namespace {

// The hotkey that opened the selector may still hold the keyboard for a moment.
constexpr auto kGrabPatience = std::chrono::milliseconds(1500);
constexpr auto kGrabRetry = std::chrono::milliseconds(10);
constexpr auto kMapPatience = std::chrono::milliseconds(3000);
// Setting the stop flag does not wake poll, so this is the longest a waiting next_input takes to
// notice it.
constexpr int kStopPollMilliseconds = 50;

constexpr double kOutlineWidth = 3;
constexpr double kOutlineRed = 27 / 255.0;
constexpr double kOutlineGreen = 50 / 255.0;
constexpr double kOutlineBlue = 0;
constexpr double kFontSize = 16;
// Cairo takes doubles; far outside any window, yet exact.
constexpr int64_t kFarAway = int64_t{1} << 24;

// Window coordinates with right and bottom one past the last covered pixel. 64 bits leave room for
// adding 32-bit positions, sizes and margins without overflow.
struct Box {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
};

// An empty box is passed over, not merged: the default one sits at 0, 0 and would stretch the
// result to the window's corner.
Box united(const Box& a, const Box& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// A box wholly outside collapses to an empty one: with width 1920, left 2000 and right 2100 both
// become 1920.
Box clipped(const Box& box, int64_t width, int64_t height) {
    return {std::clamp<int64_t>(box.left, 0, width), std::clamp<int64_t>(box.top, 0, height),
            std::clamp<int64_t>(box.right, 0, width), std::clamp<int64_t>(box.bottom, 0, height)};
}

double near(int64_t value) {
    return static_cast<double>(std::clamp(value, -kFarAway, kFarAway));
}

// Construction leaves the window unmade: create and then map_and_grab must succeed before the
// other methods are used. Everything made on the way belongs to this object.
class X11SelectorWindow final : public SelectorWindow {
  public:
    X11SelectorWindow(Connection connection, const std::atomic<bool>& stop)
        : connection_(std::move(connection)), stop_(stop) {}

    // Runs after a half-finished create too, so each resource is released only if it was made. The
    // surface goes before the window it draws on, and connection_, being a member, closes after
    // this body. The trap takes errors such as that of a window already destroyed.
    ~X11SelectorWindow() override {
        Display* display = connection_.display();
        ErrorTrap trap(display);
        XUngrabKeyboard(display, CurrentTime);
        XUngrabPointer(display, CurrentTime);
        if (surface_) cairo_surface_destroy(surface_);
        if (window_) XDestroyWindow(display, window_);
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
    // Taking the keyboard again succeeds exactly while the grab is still ours.
    bool keyboard_still_ours() {
        // A new grab by the client that holds the keyboard replaces the old one. If nobody holds
        // it, this call takes it again and answers true as well; another client's grab makes it
        // false.
        return XGrabKeyboard(connection_.display(), window_, False, GrabModeAsync, GrabModeAsync,
                             CurrentTime) == GrabSuccess;
    }
    // Draws onto the window; answers what it covered.
    Box paint(const SelectorDrawing& drawing);

    Connection connection_;
    // The caller's flag, held by reference, so it must outlive the window.
    const std::atomic<bool>& stop_;
    ::Window window_ = 0;
    // The picture, which the server puts back by itself wherever the window is cleared.
    Pixmap background_ = 0;
    GC gc_ = nullptr;
    Cursor cursor_ = 0;
    cairo_surface_t* surface_ = nullptr;
    // Kept so that an Expose can paint it again without the caller.
    SelectorDrawing drawing_;
    Atom wm_delete_ = 0;
    int64_t width_ = 0;
    int64_t height_ = 0;
    // What drawing_ covers, cut to the window; draw clears just this part.
    Box shown_;
    // Never goes back to false, so a closed selector stays closed.
    bool closed_ = false;
};

// The picture into the pixmap in the screen's own format: through shared memory where the
// server offers it, so that the pixels do not travel through the connection.
Status upload_picture(Display* display, Pixmap pixmap, GC gc, const RgbaImage& picture) {
    const auto width = picture.width;
    const auto height = picture.height;
    // Without the extension or a segment, or after an X error, the core request further down takes
    // over.
    if (XShmQueryExtension(display)) {
        SharedImage shared(display);
        auto image = shared.create(width, height);
        if (image) {
            auto layout =
                pixel_layout((*image)->bits_per_pixel, (*image)->byte_order, (*image)->red_mask,
                             (*image)->green_mask, (*image)->blue_mask);
            // An unsupported pixel format ends the upload here, without trying the core request.
            if (!layout) return fail(layout.error());
            copy_from_rgba(picture.rgba.data(), width, height, *layout,
                           reinterpret_cast<uint8_t*>((*image)->data),
                           static_cast<size_t>((*image)->bytes_per_line));
            ErrorTrap trap(display);
            // The final False asks for no completion event, which would otherwise turn up in the
            // queue that next_input reads.
            XShmPutImage(display, pixmap, gc, *image, 0, 0, 0, 0, width, height, False);
            // The server has read the segment before it goes.
            if (!trap.take_error()) return {};
        }
    }
    const int screen = DefaultScreen(display);
    // With no data and a stride of 0, Xlib works out bytes_per_line itself. The buffer can be
    // sized only after that: at 32 bits per pixel, 1920 x 1080 gives 7680 bytes a row and 8294400
    // in all.
    XImage* image = XCreateImage(display, DefaultVisual(display, screen),
                                 static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, 0,
                                 nullptr, width, height, 32, 0);
    if (image == nullptr) return fail("Failed to create the selector window: no image");
    auto layout = pixel_layout(image->bits_per_pixel, image->byte_order, image->red_mask,
                               image->green_mask, image->blue_mask);
    const size_t bytes = static_cast<size_t>(image->bytes_per_line) * height;
    // XDestroyImage frees the data along with the image, so the buffer has to come from malloc and
    // must not be freed separately.
    image->data = static_cast<char*>(std::malloc(bytes));
    if (!layout || image->data == nullptr) {
        XDestroyImage(image);
        return fail(layout ? "Failed to create the selector window: out of memory"
                           : layout.error());
    }
    copy_from_rgba(picture.rgba.data(), width, height, *layout,
                   reinterpret_cast<uint8_t*>(image->data),
                   static_cast<size_t>(image->bytes_per_line));
    ErrorTrap trap(display);
    XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, width, height);
    auto error = trap.take_error();
    XDestroyImage(image);
    if (error) return fail(fmt::format("Failed to create the selector window: {}", *error));
    return {};
}

// On failure this returns with some members set and others not; the destructor clears up what was
// made.
Status X11SelectorWindow::create(const SelectorWindowSpec& spec) {
    Display* display = connection_.display();
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    // Palette visuals have no fixed channel masks, and depths below 24 can't hold three 8-bit
    // channels.
    if (visual->c_class != TrueColor || depth < 24) {
        return fail("The screen's visual is not supported");
    }
    width_ = spec.area.width;
    height_ = spec.area.height;
    // The upload uses the picture's size on a pixmap of the area's size, so the two must agree.
    // 32767 is the largest signed 16-bit coordinate of the X protocol. A zero size passes here but
    // is refused by the server, which the trap below reports.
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
    // The window manager leaves such a window alone: no frame, and the position stays as asked. It
    // gives it no focus either, which is why the keyboard is grabbed later.
    attributes.override_redirect = True;
    attributes.background_pixmap = None;
    attributes.cursor = cursor_;
    // StructureNotifyMask brings the MapNotify that map_and_grab waits for and the unmap and
    // destroy events that close the selector; FocusChangeMask is how the loss of the keyboard grab
    // is noticed.
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | StructureNotifyMask | FocusChangeMask;
    window_ =
        XCreateWindow(display, root, spec.area.x, spec.area.y, w, h, 0, depth, InputOutput, visual,
                      CWOverrideRedirect | CWBackPixmap | CWCursor | CWEventMask, &attributes);
    XClassHint hint{};
    hint.res_name = const_cast<char*>("tarn-screenshot");
    hint.res_class = const_cast<char*>(kSelectorWindowClass);
    XSetClassHint(display, window_, &hint);
    XStoreName(display, window_, "Tarn Native Region Selector");
    // Xlib takes 32-bit property data as an array of long, even where long has 64 bits, so the pid
    // must be widened first.
    const long pid = static_cast<long>(getpid());
    XChangeProperty(display, window_, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    wm_delete_ = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // With this protocol set, a request to close arrives as a ClientMessage in next_input instead
    // of the connection being cut.
    XSetWMProtocols(display, window_, &wm_delete_, 1);

    background_ = XCreatePixmap(display, window_, w, h, static_cast<unsigned>(depth));
    gc_ = XCreateGC(display, window_, 0, nullptr);
    // Xlib hands out ids before the server has answered, so window_ and background_ are non-zero
    // even when they were refused; only the trap tells.
    if (auto error = trap.take_error()) {
        return fail(fmt::format("Failed to create the selector window: {}", *error));
    }
    if (auto uploaded = upload_picture(display, background_, gc_, spec.picture); !uploaded) {
        return uploaded;
    }
    // Set before mapping, so the window first appears with the picture already in it.
    XSetWindowBackgroundPixmap(display, window_, background_);
    surface_ = cairo_xlib_surface_create(display, window_, visual, static_cast<int>(w),
                                         static_cast<int>(h));
    drawing_ = spec.first;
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
    // Only MapNotify is taken from the queue; other events stay there for next_input. When it
    // hasn't come yet, poll waits up to 10 ms for more data before the next look.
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
    // Painted before the grabs, so the drawing shows while they are retried; the first grab's
    // round trip also sends it.
    shown_ = paint(drawing_);

    // One deadline covers both grabs: if the pointer takes 1400 ms, the keyboard has 100 ms left.
    // Each grab is tried before the clock is read, so each gets at least one attempt.
    const auto deadline = std::chrono::steady_clock::now() + kGrabPatience;
    int pointer = GrabNotViewable;
    // With owner_events False, events are reported relative to window_ wherever the pointer is. It
    // isn't confined, so positions can be negative or beyond the window's size.
    while ((pointer = XGrabPointer(
                display, window_, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                GrabModeAsync, GrabModeAsync, None, cursor_, CurrentTime)) != GrabSuccess &&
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
    // The pointer is already grabbed here; the destructor releases it when the caller drops the
    // window.
    if (keyboard != GrabSuccess) {
        return fail("Failed to grab the keyboard: another program holds it");
    }
    return {};
}

// Adds to what is on the window without clearing, so draw has to clear the old drawing first. The
// answer is cut to the window, which keeps the values draw passes to XClearArea in range.
Box X11SelectorWindow::paint(const SelectorDrawing& drawing) {
    cairo_t* cr = cairo_create(surface_);
    Box painted;
    if (drawing.outline) {
        const SelectorRect& r = *drawing.outline;
        cairo_set_source_rgb(cr, kOutlineRed, kOutlineGreen, kOutlineBlue);
        cairo_set_line_width(cr, kOutlineWidth);
        // The half pixel puts the 3-pixel line on whole pixels. For x 10 and width 100 it is
        // centred on 10.5 and 109.5 and covers 9 to 12 and 108 to 111. A width of 0 gives a length
        // of 0, not -1.
        cairo_rectangle(cr, near(r.x) + 0.5, near(r.y) + 0.5,
                        near(std::max<int64_t>(r.width - 1, 0)),
                        near(std::max<int64_t>(r.height - 1, 0)));
        cairo_stroke(cr);
        // One pixel more than the line on each side: 8 to 112 in the same example.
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
        // Cairo places text by its baseline; adding the ascent makes text_y the top of the line.
        cairo_move_to(cr, near(drawing.text_x), near(drawing.text_y) + font.ascent);
        cairo_show_text(cr, drawing.text.c_str());
        // Advance and ink width are added together, which is wider than the text needs, so glyphs
        // reaching past their advance are covered too. The extra 4 makes up for the 2 taken off at
        // the left and the fractions cut by the casts.
        const Box box{drawing.text_x - 2, drawing.text_y - 2,
                      drawing.text_x + static_cast<int64_t>(text.x_advance + text.width) + 4,
                      drawing.text_y + static_cast<int64_t>(font.height) + 4};
        painted = united(painted, box);
    }
    cairo_destroy(cr);
    // Hands cairo's pending drawing to Xlib, so that later Xlib requests such as XClearArea come
    // after it.
    cairo_surface_flush(surface_);
    return clipped(painted, width_, height_);
}

void X11SelectorWindow::draw(const SelectorDrawing& drawing) {
    if (closed_) return;
    // The old drawing gives way to the picture beneath, then the new one is drawn.
    if (!shown_.empty()) {
        // The check for an empty box matters: XClearArea reads a width or height of 0 as "up to
        // the window's edge". False asks for no Expose, which would make next_input paint a second
        // time.
        XClearArea(connection_.display(), window_, static_cast<int>(shown_.left),
                   static_cast<int>(shown_.top), static_cast<unsigned>(shown_.right - shown_.left),
                   static_cast<unsigned>(shown_.bottom - shown_.top), False);
    }
    drawing_ = drawing;
    shown_ = paint(drawing_);
    XFlush(connection_.display());
}

// Asks the server for the position now and leaves the queued events alone. The answer has the form
// of a move, in window coordinates; there is none when the pointer is on another screen.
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

// Blocks until there is an input to report. Other events are dealt with inside the loop or
// dropped, and the waiting goes on.
SelectorInput X11SelectorWindow::next_input() {
    Display* display = connection_.display();
    const SelectorInput closed{SelectorInput::Kind::closed, 0, 0};
    while (!closed_) {
        // Read on entry and after each wait, so a raised flag takes precedence over events still
        // in the queue.
        if (stop_) {
            closed_ = true;
            break;
        }
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            switch (event.type) {
                case MotionNotify: {
                    // Only the latest of the moves in a row counts; the older ones would only be
                    // drawn over. A press or release between moves keeps its place.
                    XEvent next;
                    // XPending makes sure that XPeekEvent does not block. With the moves A and B,
                    // a press and the move C in the queue, this returns B and leaves the press as
                    // the next event.
                    while (XPending(display) > 0 && XPeekEvent(display, &next) &&
                           next.type == MotionNotify && next.xmotion.window == window_) {
                        XNextEvent(display, &event);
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
                    // Index 0 is the key's symbol without modifiers, so Escape counts with Shift
                    // held too.
                    if (XLookupKeysym(&event.xkey, 0) == XK_Escape) {
                        return {SelectorInput::Kind::escape, 0, 0};
                    }
                    break;
                // One exposure can come as several rectangles, with count telling how many follow;
                // the whole drawing is painted once, at the last.
                case Expose:
                    // The server has put the picture back; the drawing goes over it again.
                    if (event.xexpose.count == 0) shown_ = paint(drawing_);
                    break;
                case FocusOut:
                    // Another client's grab ending reaches us too while we lie under the
                    // pointer; only when ours is gone can the selector not be left any more.
                    if (event.xfocus.mode == NotifyUngrab && !keyboard_still_ours()) {
                        closed_ = true;
                    }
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
            // Tested after each event, so that nothing queued behind the closing one is reported
            // as an input.
            if (closed_) return closed;
        }
        XFlush(display);
        pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
        // A timeout or an interrupted poll just starts another round. A hang-up or error on the
        // socket means the server is gone, and no further event would end the loop.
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
    // The window owns the connection from here on. If a later step fails, leaving this function
    // destroys the window and with it the grabs and server resources taken so far.
    auto window = std::make_unique<X11SelectorWindow>(std::move(*connection), spec.stop);
    // Creating comes first, as mapping and grabbing need the window and the first drawing it
    // stores.
    if (auto created = window->create(spec); !created) return std::move(created).take_error();
    if (auto shown = window->map_and_grab(); !shown) return std::move(shown).take_error();
    return std::unique_ptr<SelectorWindow>(std::move(window));
}

}  // namespace tarn::platform::x11
