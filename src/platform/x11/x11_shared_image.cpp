/*
 * Builds an Xlib image backed by shared memory and takes it apart again. create fills the members
 * step by step and returns early on failure, leaving what exists so far to the destructor, which
 * tests each resource separately. Call create once per object, since it overwrites the members,
 * and keep the object and its display alive while the returned image is in use.
 */
#include "platform/x11/x11_shared_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstring>

#include "base/format.h"
#include "platform/x11/x11_error_trap.h"

namespace tarn::platform::x11 {

SharedImage::~SharedImage() {
    if (attached_) {
        ErrorTrap trap(display_);
        XShmDetach(display_, &info_);
    }
    // shmat reports failure as -1, not null, so either value means there is no mapping to undo.
    if (info_.shmaddr != nullptr && info_.shmaddr != reinterpret_cast<char*>(-1)) {
        shmdt(info_.shmaddr);
    }
    // Needed when shmat failed: create marks the segment for removal itself once it gets as far as
    // the attach.
    if (info_.shmid >= 0 && !removed_) shmctl(info_.shmid, IPC_RMID, nullptr);
    if (image_ != nullptr) {
        image_->data = nullptr;  // the segment is not Xlib's to free
        XDestroyImage(image_);
    }
}

Result<XImage*> SharedImage::create(uint32_t width, uint32_t height) {
    const int screen = DefaultScreen(display_);
    image_ = XShmCreateImage(display_, DefaultVisual(display_, screen),
                             static_cast<unsigned>(DefaultDepth(display_, screen)), ZPixmap,
                             nullptr, &info_, width, height);
    if (image_ == nullptr) return fail("XShmCreateImage failed");
    const size_t bytes = static_cast<size_t>(image_->bytes_per_line) * image_->height;
    info_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (info_.shmid < 0) return fail(fmt::format("shmget failed: {}", std::strerror(errno)));
    info_.shmaddr = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
    if (info_.shmaddr == reinterpret_cast<char*>(-1)) {
        return fail(fmt::format("shmat failed: {}", std::strerror(errno)));
    }
    image_->data = info_.shmaddr;
    info_.readOnly = False;

    ErrorTrap trap(display_);
    const bool sent = XShmAttach(display_, &info_) != 0;
    auto error = trap.take_error();
    // Removed now so that the segment goes away with the last detach, even after a crash.
    shmctl(info_.shmid, IPC_RMID, nullptr);
    removed_ = true;
    if (!sent || error) return fail(fmt::format("XShmAttach failed: {}", error.value_or("")));
    attached_ = true;
    return image_;
}

}  // namespace tarn::platform::x11
