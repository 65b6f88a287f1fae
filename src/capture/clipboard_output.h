#pragma once

#include "base/result.h"
#include "capture/raw_capture.h"
#include "host/clipboard.h"

namespace tarn::capture {

// Puts the picture on the clipboard as image/png (the unfiltered capture preset), read without
// being consumed. Prints "✓ [clipboard] copy successful" on success; on failure answers
// "Failed to copy to clipboard: {}" and prints it after "✗ " on standard error.
Status write_clipboard_image(host::Clipboard& clipboard, const RawCapture& capture);

}  // namespace tarn::capture
