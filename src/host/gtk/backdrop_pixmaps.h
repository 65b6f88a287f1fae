#pragma once

#include <mutex>
#include <string>

#include "base/result.h"
#include "base/rgba_image.h"

typedef struct _XDisplay Display;

namespace tarn::host::gtk {

// Pictures put into the display server's memory once, through a connection of their own, so a
// window that shows one copies it inside the server instead of sending it with every frame.
class BackdropPixmaps {
  public:
    BackdropPixmaps() = default;
    ~BackdropPixmaps();
    BackdropPixmaps(const BackdropPixmaps&) = delete;
    BackdropPixmaps& operator=(const BackdropPixmaps&) = delete;

    // From any thread: a pixmap of the default screen's depth holding the picture, usable by
    // every connection to the display while this object lives.
    Result<unsigned long> upload(const std::string& display_name, const base::RgbaImage& picture);
    // A pixmap holding what the screen shows in the rectangle, copied inside the server.
    Result<unsigned long> copy_screen(const std::string& display_name, int32_t x, int32_t y,
                                      uint32_t width, uint32_t height);
    // The pixmap's pixels inside the rectangle, opaque RGBA.
    Result<base::RgbaImage> read(unsigned long pixmap, uint32_t x, uint32_t y, uint32_t width,
                                 uint32_t height);
    void release(unsigned long pixmap);

  private:
    Status open(const std::string& display_name);
    std::mutex mutex_;
    Display* display_ = nullptr;
    bool shm_ = false;
};

}  // namespace tarn::host::gtk
