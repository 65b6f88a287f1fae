#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "base/rgba_image.h"

namespace tarn::host {

// What selection overlays need of their windows beyond plain windows. Every call runs on the main
// thread; the implementation carries calls from other threads there.
class OverlaySurfaces {
  public:
    virtual ~OverlaySurfaces() = default;
    // Moves and sizes the window in physical pixels.
    virtual Status place(const std::string& label, int32_t x, int32_t y, uint32_t width,
                         uint32_t height) = 0;
    // A picture drawn by the window itself beneath its page, at its top-left corner, from the
    // window's first frame on; nullptr removes it.
    virtual Status set_backdrop(const std::string& label,
                                std::shared_ptr<const base::RgbaImage> picture) = 0;
    // The window's picture becomes what the screen shows in the rectangle now, copied by the
    // display itself, so no pixel has to travel before the window can show it.
    virtual Status freeze_backdrop(const std::string& label, int32_t x, int32_t y, uint32_t width,
                                   uint32_t height) = 0;
    // The window's picture as pixels, exactly as the window shows it.
    virtual Result<base::RgbaImage> read_backdrop(const std::string& label) = 0;
    // The pixels of the window's picture inside the rectangle, which must lie within it: only
    // those leave the display, so a small part is read at once whatever the picture's size.
    virtual Result<base::RgbaImage> read_backdrop_part(const std::string& label, uint32_t x,
                                                       uint32_t y, uint32_t width,
                                                       uint32_t height) = 0;
    // A new page in place of the window's old one, so nothing the old page showed can appear
    // when the window is shown again.
    virtual Status renew_page(const std::string& label) = 0;
    // From each show on, the window holds the pointer input it receives until this hands it to
    // the page, in order: the window shows its picture at once, before its page can take a
    // click, and a click or drag made then must not be lost.
    virtual Status release_held_input(const std::string& label) = 0;
    // The page now draws the window's whole picture itself: from the next frame on the window
    // paints the page alone, not its own picture beneath it. Until the window's next picture.
    virtual Status page_covers_window(const std::string& label) = 0;
};

}  // namespace tarn::host
