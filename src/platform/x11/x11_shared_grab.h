#pragma once

#include <cstddef>

#include "base/result.h"
#include "platform/screen.h"
#include "platform/screen_image.h"

struct _XDisplay;

namespace tarn::platform::x11 {

// One shared-memory segment attached to one connection and kept for its later copies: a fresh
// segment costs the server tens of milliseconds to fault in on every capture, the copy itself one.
// It grows to the largest rectangle asked for and stays that size until it goes.
class SharedGrab {
  public:
    // Nothing is attached until the first copy; `display` must outlive the grab.
    explicit SharedGrab(_XDisplay* display) : display_(display) {}
    SharedGrab(const SharedGrab&) = delete;
    SharedGrab& operator=(const SharedGrab&) = delete;
    ~SharedGrab();

    // Copies a rectangle of the root window, which must lie inside it, as opaque RGBA, converted
    // once from the segment into the answer.
    Result<RgbaImage> copy(const ScreenRect& rect);

    // The segment's size in bytes; 0 before the first copy.
    size_t segment_bytes() const { return bytes_; }

  private:
    Status ensure_segment(size_t bytes);
    void release();

    _XDisplay* display_;
    int shmid_ = -1;
    char* address_ = nullptr;
    unsigned long shmseg_ = 0;
    size_t bytes_ = 0;
    bool attached_ = false;
};

}  // namespace tarn::platform::x11
