/*
 * Encodes a raw capture as PNG and hands it to the clipboard. Both functions end in the same
 * write, so the success line is printed in one place. A failure is printed where it arises and
 * returned with the same text, so a caller that prints it again would double it.
 */
#include "capture/clipboard_output.h"

#include <cstdio>

#include "base/format.h"
#include "base/png_codec.h"
#include "capture/image_output.h"

namespace tarn::capture {

Status write_clipboard_png(host::Clipboard& clipboard, std::span<const uint8_t> png) {
    if (Status written = clipboard.write_png(png); !written) {
        std::string message = fmt::format("Failed to copy to clipboard: {}", written.error());
        fmt::print(stderr, "✗ {}\n", message);
        std::fflush(stderr);
        return fail(std::move(message));
    }
    fmt::print(stdout, "✓ [clipboard] copy successful\n");
    std::fflush(stdout);
    return {};
}

Status write_clipboard_image(host::Clipboard& clipboard, const RawCapture& capture) {
    // The clipboard takes encoded bytes: other programs read image/png, not our pixel layout.
    auto png =
        base::encode_png({capture.rgba, capture.width, capture.height}, kUnfilteredCapturePng);
    if (!png) {
        std::string message =
            fmt::format("Failed to copy to clipboard: Failed to encode PNG: {}", png.error());
        fmt::print(stderr, "✗ {}\n", message);
        std::fflush(stderr);
        return fail(std::move(message));
    }
    // Passed on as it is, since a failure here already has its prefix.
    return write_clipboard_png(clipboard, *png);
}

}  // namespace tarn::capture
