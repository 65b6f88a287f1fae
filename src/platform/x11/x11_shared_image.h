#pragma once

#include <cstdint>

#include "base/result.h"
#include "platform/x11/xlib.h"

namespace tarn::platform::x11 {

// Owns the shared segment and the image that points into it, however its use ends.
class SharedImage {
  public:
    explicit SharedImage(Display* display) : display_(display) {}
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;
    ~SharedImage();

    // An image of the screen's format whose pixels the server reads and writes in place.
    Result<XImage*> create(uint32_t width, uint32_t height);

  private:
    Display* display_;
    XShmSegmentInfo info_{0, -1, nullptr, False};
    XImage* image_ = nullptr;
    bool attached_ = false;
    bool removed_ = false;
};

}  // namespace tarn::platform::x11
