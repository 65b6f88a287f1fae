/*
 * Reads rectangles of the root window through shared memory, so the server writes the pixels
 * straight into memory this process has mapped. A copy checks the rectangle, builds an image
 * header for its size, has ensure_segment provide a large enough segment, lets the server fill it
 * and converts the result into a picture of its own. The segment's state lives in the members and
 * carries over from one copy to the next; release undoes it.
 */
#include "platform/x11/x11_shared_grab.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstring>

#include "base/format.h"
#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_pixels.h"
#include "platform/x11/x11_root_copy.h"
#include "platform/x11/xlib.h"

namespace tarn::platform::x11 {

SharedGrab::~SharedGrab() {
    release();
}

// The server lets go first, then this process. The segment is already marked for removal, so the
// last detach frees it. A half-built or empty grab is fine too, because attached_ and address_
// each guard their own step.
void SharedGrab::release() {
    if (attached_) {
        ErrorTrap trap(display_);
        XShmSegmentInfo info{shmseg_, shmid_, address_, False};
        XShmDetach(display_, &info);
        trap.take_error();
    }
    if (address_ != nullptr) shmdt(address_);
    shmid_ = -1;
    address_ = nullptr;
    bytes_ = 0;
    attached_ = false;
}

Status SharedGrab::ensure_segment(size_t bytes) {
    // A 1920x1080 copy at 4 bytes a pixel needs 7680 * 1080 = 8294400 bytes; a later 800x600 one
    // needs 1920000 and reuses that segment. A larger one replaces it.
    if (attached_ && bytes <= bytes_) return {};
    release();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return fail(fmt::format("shmget failed: {}", std::strerror(errno)));
    void* address = shmat(id, nullptr, 0);
    // Marked for removal at once, so the segment goes with the last detach, even after a crash.
    shmctl(id, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1)) {
        return fail(fmt::format("shmat failed: {}", std::strerror(errno)));
    }
    shmid_ = id;
    address_ = static_cast<char*>(address);
    XShmSegmentInfo info{0, shmid_, address_, False};
    ErrorTrap trap(display_);
    const bool sent = XShmAttach(display_, &info) != 0;
    auto error = trap.take_error();
    // The attach names the segment for the server.
    shmseg_ = info.shmseg;
    // A zero return means the request was not sent; a refusal by the server, such as one on
    // another machine, arrives as an X error instead.
    if (!sent || error) {
        release();
        return fail(fmt::format("XShmAttach failed: {}", error.value_or("")));
    }
    // Set last, so release asks the server to detach only what it did attach.
    attached_ = true;
    bytes_ = bytes;
    return {};
}

Result<RgbaImage> SharedGrab::copy(const ScreenRect& rect) {
    if (auto inside = check_inside_root(display_, rect); !inside) {
        return std::move(inside).take_error();
    }
    if (!XShmQueryExtension(display_)) return fail("The X server offers no shared memory");
    const auto rgba_bytes = rgba_byte_size(rect.width, rect.height);
    if (!rgba_bytes) {
        return fail(fmt::format("Capture area {}x{} is too large", rect.width, rect.height));
    }

    // Only the header: it names the segment and gives the row stride for this size.
    XShmSegmentInfo info{shmseg_, shmid_, address_, False};
    const int screen = DefaultScreen(display_);
    XImage* image = XShmCreateImage(display_, DefaultVisual(display_, screen),
                                    static_cast<unsigned>(DefaultDepth(display_, screen)), ZPixmap,
                                    nullptr, &info, rect.width, rect.height);
    if (image == nullptr) return fail("XShmCreateImage failed");
    struct ImageHeader {
        XImage* image;
        ~ImageHeader() {
            image->data = nullptr;  // the segment is ours, not Xlib's to free
            XDestroyImage(image);
        }
    } header{image};

    auto layout = pixel_layout(image->bits_per_pixel, image->byte_order, image->red_mask,
                               image->green_mask, image->blue_mask);
    if (!layout) return std::move(layout).take_error();
    if (auto segment = ensure_segment(static_cast<size_t>(image->bytes_per_line) * image->height);
        !segment) {
        return std::move(segment).take_error();
    }
    image->data = address_;
    image->obdata = reinterpret_cast<char*>(&info);
    // ensure_segment may have replaced the segment since info was filled, and XShmGetImage finds
    // the segment through obdata, which points here.
    info = {shmseg_, shmid_, address_, False};

    ErrorTrap trap(display_);
    const bool copied =
        XShmGetImage(display_, DefaultRootWindow(display_), image, rect.x, rect.y, AllPlanes) != 0;
    auto error = trap.take_error();
    if (!copied || error) return fail(fmt::format("XShmGetImage failed: {}", error.value_or("")));

    RgbaImage picture;
    picture.width = rect.width;
    picture.height = rect.height;
    picture.rgba.resize(*rgba_bytes);
    copy_to_rgba(reinterpret_cast<const uint8_t*>(address_),
                 static_cast<size_t>(image->bytes_per_line), rect.width, rect.height, *layout,
                 picture.rgba.data());
    return picture;
}

}  // namespace tarn::platform::x11
