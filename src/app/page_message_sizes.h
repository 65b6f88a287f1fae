#pragma once

#include <cstddef>

#include "host/page_message_limits.h"

namespace tarn::app {

// What an ordinary call takes: its arguments are a few names, numbers and settings.
inline constexpr size_t kOrdinaryMessageChars = size_t{1} << 20;

// What a call carrying a picture or a file's bytes takes: the base64 of the PNG of the largest
// picture the program makes (platform::kMaxImagePixels of four bytes, rows at most 32767) when
// nothing of it compresses, one filter byte a row and the framing of deflate's blocks and the
// file's chunks being far under a hundredth more; and room for the call's other arguments.
size_t large_message_chars();

// The limits of the pages' messages by command: the few commands that carry pictures or files
// (the clipboard's picture, the quick editor's hand-over, exports, automatic saves, file writes,
// events between pages) take large_message_chars(), the settings what their file may hold, any
// other command kOrdinaryMessageChars.
host::PageMessageLimits page_message_limits();

}  // namespace tarn::app
