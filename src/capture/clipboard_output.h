#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "capture/raw_capture.h"
#include "host/clipboard.h"

namespace tarn::capture {

// Puts the picture on the clipboard as image/png (the unfiltered capture preset), read without
// being consumed. Prints "✓ [clipboard] copy successful" on success; on failure answers
// "Failed to copy to clipboard: {}" and prints it after "✗ " on standard error.
Status write_clipboard_image(host::Clipboard& clipboard, const RawCapture& capture);

// The same for a picture already encoded, so a capture that also answers its PNG is encoded once.
Status write_clipboard_png(host::Clipboard& clipboard, std::span<const uint8_t> png);

}  // namespace tarn::capture
