/*
 * Copies a rectangle of the root window into an RGBA picture, through a shared memory segment or
 * with the core image request. Both forms of copy_root_rect first compare the rectangle with the
 * root window's size, asked from the server for that call; the form without a method tries shared
 * memory and then the core request. The helpers catch X errors in traps of their own and return
 * them as failed results with a text.
 */
#include "platform/x11/x11_root_copy.h"

#include "base/format.h"
#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_pixels.h"
#include "platform/x11/x11_shared_image.h"
#include "platform/x11/xlib.h"

namespace tarn::platform::x11 {

namespace {

// When rgba_byte_size gives no value, the call fails here instead of going on with a buffer of the
// wrong size.
Result<RgbaImage> blank_picture(const ScreenRect& rect) {
    const auto size = rgba_byte_size(rect.width, rect.height);
    if (!size) return fail(fmt::format("Capture area {}x{} is too large", rect.width, rect.height));
    RgbaImage picture;
    picture.width = rect.width;
    picture.height = rect.height;
    picture.rgba.resize(*size);
    return picture;
}

Result<PixelLayout> layout_of(const XImage& image) {
    return pixel_layout(image.bits_per_pixel, image.byte_order, image.red_mask, image.green_mask,
                        image.blue_mask);
}

Result<RgbaImage> copy_with_get_image(Display* display, const ScreenRect& rect) {
    auto picture = blank_picture(rect);
    if (!picture) return picture;

    ErrorTrap trap(display);
    XImage* image = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, rect.width,
                              rect.height, AllPlanes, ZPixmap);
    auto error = trap.take_error();
    if (image == nullptr || error) {
        // An image can come back although an error was trapped, and it has to be freed then as
        // well.
        if (image != nullptr) XDestroyImage(image);
        return fail(fmt::format("XGetImage failed: {}", error.value_or("no image")));
    }
    auto layout = layout_of(*image);
    if (layout) {
        copy_to_rgba(reinterpret_cast<const uint8_t*>(image->data),
                     static_cast<size_t>(image->bytes_per_line), rect.width, rect.height, *layout,
                     picture->rgba.data());
    }
    // The pixels are in the picture's own buffer by now, so the image is freed for both outcomes
    // before the layout's error is returned.
    XDestroyImage(image);
    if (!layout) return std::move(layout).take_error();
    return picture;
}

Result<RgbaImage> copy_with_shared_memory(Display* display, const ScreenRect& rect) {
    if (!XShmQueryExtension(display)) return fail("The X server offers no shared memory");
    auto picture = blank_picture(rect);
    if (!picture) return picture;

    SharedImage shared(display);
    auto image = shared.create(rect.width, rect.height);
    if (!image) return std::move(image).take_error();
    // The layout is known before the server fills the image, so an unsupported format ends the
    // call without a copy.
    auto layout = layout_of(**image);
    if (!layout) return std::move(layout).take_error();

    ErrorTrap trap(display);
    // XShmGetImage fills the image made above and returns zero on failure. That can happen with no
    // X error trapped, which leaves the message without a reason.
    const bool copied =
        XShmGetImage(display, DefaultRootWindow(display), *image, rect.x, rect.y, AllPlanes) != 0;
    auto error = trap.take_error();
    if (!copied || error) return fail(fmt::format("XShmGetImage failed: {}", error.value_or("")));
    // image->data points into the segment of the local `shared`, so the pixels must be copied out
    // before this function returns.
    copy_to_rgba(reinterpret_cast<const uint8_t*>((*image)->data),
                 static_cast<size_t>((*image)->bytes_per_line), rect.width, rect.height, *layout,
                 picture->rgba.data());
    return picture;
}

}  // namespace

Result<ScreenRect> root_bounds(Display* display) {
    ErrorTrap trap(display);
    ::Window root_return = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    const bool ok = XGetGeometry(display, DefaultRootWindow(display), &root_return, &x, &y, &width,
                                 &height, &border, &depth) != 0;
    auto error = trap.take_error();
    if (!ok || error) return fail(fmt::format("XGetGeometry failed: {}", error.value_or("")));
    // Coordinates inside the root window start at its own corner, so the origin is 0, 0 and the
    // returned x and y are not used.
    return ScreenRect{0, 0, width, height};
}

// Sums are taken in 64 bits: in 32 bits, x 100 with width 4294967290 would wrap to 94 and pass.
// Touching the edge is allowed, so x 0 with width 1920 fits a screen 1920 wide.
Status check_inside_root(Display* display, const ScreenRect& rect) {
    if (rect.width == 0 || rect.height == 0) return fail("Invalid region size");
    auto bounds = root_bounds(display);
    if (!bounds) return std::move(bounds).take_error();
    // The server refuses (BadMatch) any part outside the root window.
    if (rect.x < 0 || rect.y < 0 || int64_t{rect.x} + rect.width > bounds->width ||
        int64_t{rect.y} + rect.height > bounds->height) {
        return fail(
            fmt::format("The rectangle at ({}, {}) of {}x{} lies outside the screen of {}x{}",
                        rect.x, rect.y, rect.width, rect.height, bounds->width, bounds->height));
    }
    return {};
}

Result<RgbaImage> copy_root_rect(Display* display, const ScreenRect& rect, CopyMethod method) {
    // The screen may still change size between this check and the copy; the server then refuses
    // the request and the helper's trap reports it.
    if (auto inside = check_inside_root(display, rect); !inside)
        return std::move(inside).take_error();
    return method == CopyMethod::shared_memory ? copy_with_shared_memory(display, rect)
                                               : copy_with_get_image(display, rect);
}

Result<RgbaImage> copy_root_rect(Display* display, const ScreenRect& rect) {
    if (auto inside = check_inside_root(display, rect); !inside)
        return std::move(inside).take_error();
    auto shared = copy_with_shared_memory(display, rect);
    if (shared) return shared;
    auto core = copy_with_get_image(display, rect);
    if (core) return core;
    // Both reasons are kept, as the first one alone would not tell why the fallback failed too.
    return fail(fmt::format("{}; {}", shared.error(), core.error()));
}

}  // namespace tarn::platform::x11
