/*
 * Moves pictures between memory and pixmaps on an X server, over one connection that the first
 * upload or copy_screen opens and the destructor closes. Both return a pixmap id once the server
 * has done the drawing; read copies pixels back from such an id and release frees it. These four
 * hold the mutex across their X calls, so threads take turns on the connection. Colours go in as
 * RGBA, lie blue first in the pixmap, and come back as RGBA with full alpha.
 */
#include "host/gtk/backdrop_pixmaps.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

#undef Status

namespace tarn::host::gtk {
namespace {

// Opaque pixels in the server's 32-bit layout for depth 24: blue, green, red, unused.
void fill_bgrx(XImage* image, const base::RgbaImage& picture) {
    const uint8_t* from = picture.rgba.data();
    for (uint32_t row = 0; row < picture.height; ++row) {
        // Each target row starts at a multiple of bytes_per_line, which may include padding; the
        // source rows follow one another without gaps. A source pixel 10, 20, 30, 255 is stored as
        // 30, 20, 10, 0.
        auto* to = reinterpret_cast<uint8_t*>(image->data) + size_t{row} * image->bytes_per_line;
        for (uint32_t column = 0; column < picture.width; ++column, from += 4, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = 0;
        }
    }
}

}  // namespace

BackdropPixmaps::~BackdropPixmaps() {
    // Closing the connection also makes the server free the pixmaps created over it, so ids handed
    // out earlier end here.
    if (display_) XCloseDisplay(display_);
}

// Draws the picture into a new pixmap, through shared memory where that works and otherwise
// through the connection itself. The caller owns the returned pixmap until it passes it to
// release.
Result<unsigned long> BackdropPixmaps::upload(const std::string& display_name,
                                              const base::RgbaImage& picture) {
    if (auto valid = base::check_view(base::view_of(picture)); !valid) {
        return fail("cannot show the picture: " + valid.error());
    }
    std::lock_guard lock(mutex_);
    if (auto opened = open(display_name); !opened) return std::move(opened).take_error();
    const int screen = DefaultScreen(display_);
    Visual* visual = DefaultVisual(display_, screen);
    const auto depth = static_cast<unsigned>(DefaultDepth(display_, screen));
    // fill_bgrx writes four bytes per pixel, so other depths are turned away, before there is a
    // pixmap to free.
    if (depth != 24 && depth != 32) return fail("cannot show the picture: unusual screen depth");
    const Pixmap pixmap =
        XCreatePixmap(display_, RootWindow(display_, screen), picture.width, picture.height, depth);
    GC gc = XCreateGC(display_, pixmap, 0, nullptr);
    bool sent = false;
    if (shm_) {
        XShmSegmentInfo segment{};
        XImage* image = XShmCreateImage(display_, visual, depth, ZPixmap, nullptr, &segment,
                                        picture.width, picture.height);
        if (image) {
            // Sized from the image's own row length, which Xlib chose, rather than from width
            // times four.
            segment.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * image->height,
                                   IPC_CREAT | 0600);
            if (segment.shmid >= 0) {
                segment.shmaddr = image->data =
                    static_cast<char*>(shmat(segment.shmid, nullptr, 0));
                // The server only reads the pixels, so it attaches the segment without write
                // access.
                segment.readOnly = True;
                if (segment.shmaddr != reinterpret_cast<char*>(-1) &&
                    XShmAttach(display_, &segment)) {
                    fill_bgrx(image, picture);
                    XShmPutImage(display_, pixmap, gc, image, 0, 0, 0, 0, picture.width,
                                 picture.height, False);
                    // The put request only queues work and asks for no completion event. This
                    // waits until the server has read the segment, which must stay mapped and
                    // unchanged until then.
                    XSync(display_, False);
                    XShmDetach(display_, &segment);
                    XSync(display_, False);
                    sent = true;
                }
                // Also reached when the mapping worked but attaching did not. The segment is then
                // removed by id, as System V shared memory would otherwise outlive the process.
                if (segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment.shmaddr);
                shmctl(segment.shmid, IPC_RMID, nullptr);
            }
            image->data = nullptr;
            XDestroyImage(image);
        }
    }
    // Taken when shared memory is absent or one of its steps failed; the pixmap and drawing
    // context made above are used again.
    if (!sent) {
        XImage* image = XCreateImage(display_, visual, depth, ZPixmap, 0, nullptr, picture.width,
                                     picture.height, 32, 0);
        if (!image) {
            XFreeGC(display_, gc);
            XFreePixmap(display_, pixmap);
            return fail("cannot show the picture: out of memory");
        }
        // The image is created without data so that Xlib works out bytes_per_line first; the
        // buffer is then sized from it.
        std::vector<char> bytes(size_t(image->bytes_per_line) * image->height);
        image->data = bytes.data();
        fill_bgrx(image, picture);
        XPutImage(display_, pixmap, gc, image, 0, 0, 0, 0, picture.width, picture.height);
        // XDestroyImage would free the data along with the image, but these bytes belong to the
        // vector.
        image->data = nullptr;
        XDestroyImage(image);
        XSync(display_, False);
    }
    XFreeGC(display_, gc);
    // The id may be used from another connection, so the server must have handled everything
    // queued here before it is returned.
    XSync(display_, False);
    return static_cast<unsigned long>(pixmap);
}

// Called with mutex_ held. The first connection that opens is kept, and later calls return at once
// without looking at display_name; a failed attempt leaves display_ null, so the next call tries
// again.
Status BackdropPixmaps::open(const std::string& display_name) {
    if (display_) return {};
    display_ = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
    if (!display_) return fail("cannot show the picture: the display cannot be opened");
    shm_ = XShmQueryExtension(display_) == True;
    return {};
}

// Copies a rectangle of the root window into a new pixmap inside the server, so no pixels pass
// through this process. The caller releases the pixmap.
Result<unsigned long> BackdropPixmaps::copy_screen(const std::string& display_name, int32_t x,
                                                   int32_t y, uint32_t width, uint32_t height) {
    // Checked before the lock and the connection: a side of 32767 passes, 0 or 32768 is refused.
    if (width == 0 || height == 0 || width > 32767 || height > 32767) {
        return fail("Invalid region size");
    }
    std::lock_guard lock(mutex_);
    if (auto opened = open(display_name); !opened) return std::move(opened).take_error();
    const int screen = DefaultScreen(display_);
    const Window root = RootWindow(display_, screen);
    const auto depth = static_cast<unsigned>(DefaultDepth(display_, screen));
    const Pixmap pixmap = XCreatePixmap(display_, root, width, height, depth);
    XGCValues values{};
    // What the windows on the screen show, not only the root's own background.
    values.subwindow_mode = IncludeInferiors;
    GC gc = XCreateGC(display_, pixmap, GCSubwindowMode, &values);
    XCopyArea(display_, root, pixmap, gc, x, y, width, height, 0, 0);
    XFreeGC(display_, gc);
    XSync(display_, False);
    return static_cast<unsigned long>(pixmap);
}

// Fetches a rectangle of a pixmap and converts it to tightly packed RGBA. It opens no connection
// itself, since a pixmap from upload or copy_screen means there is one.
Result<base::RgbaImage> BackdropPixmaps::read(unsigned long pixmap, uint32_t x, uint32_t y,
                                              uint32_t width, uint32_t height) {
    std::lock_guard lock(mutex_);
    if (!display_) return fail("no picture to read");
    XImage* image = XGetImage(display_, pixmap, static_cast<int>(x), static_cast<int>(y), width,
                              height, AllPlanes, ZPixmap);
    if (!image) return fail("the picture cannot be read back");
    // A pixmap's image carries no colour masks: depth 24 in 32 bits is blue, green, red, unused.
    if (image->bits_per_pixel != 32 || image->depth != 24 || image->byte_order != LSBFirst) {
        XDestroyImage(image);
        return fail("the picture has an unexpected pixel layout");
    }
    base::RgbaImage picture{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    uint8_t* to = picture.rgba.data();
    for (uint32_t row = 0; row < height; ++row) {
        const auto* from =
            reinterpret_cast<const uint8_t*>(image->data) + size_t{row} * image->bytes_per_line;
        for (uint32_t column = 0; column < width; ++column, from += 4, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            // The fourth byte in the pixmap holds no alpha, so the result is made opaque: 30, 20,
            // 10, 0 reads back as 10, 20, 30, 255.
            to[3] = 255;
        }
    }
    XDestroyImage(image);
    return picture;
}

void BackdropPixmaps::release(unsigned long pixmap) {
    std::lock_guard lock(mutex_);
    if (!display_) return;
    XFreePixmap(display_, pixmap);
    // Sends the request now without waiting for the server; otherwise it could sit in Xlib's
    // buffer, and the pixmap's memory stay taken, until a later call.
    XFlush(display_);
}

}  // namespace tarn::host::gtk
