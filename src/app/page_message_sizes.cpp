/*
 * Works out at compile time how long a message with a picture may be, and builds the table of
 * commands allowed more than the ordinary length.
 */
#include "app/page_message_sizes.h"

#include <cstdint>

#include "app/settings_file.h"
#include "platform/screen_image.h"

namespace tarn::app {
namespace {

// Multiplied before dividing: in whole numbers 101 / 100 alone would be 1 and the extra hundredth
// would be lost.
constexpr size_t kLargestPngBytes =
    static_cast<size_t>(platform::kMaxImagePixels * 4 * 101 / 100) + 32767;
// Base64 turns each started group of 3 bytes into 4 characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
constexpr size_t kLargeMessageChars = (kLargestPngBytes + 2) / 3 * 4 + kOrdinaryMessageChars;

// A page's script string holds at most 2^31 - 1 characters: no message is longer.
static_assert(kLargeMessageChars < (uint64_t{1} << 31) - 1);

}  // namespace

size_t large_message_chars() { return kLargeMessageChars; }

host::PageMessageLimits page_message_limits() {
    std::map<std::string, size_t, std::less<>> per_command;
    for (const char* command :
         {"write_image_to_clipboard", "keep_handed_capture", "encode_export_image",
          "auto_save_image", "clipboard.write_image", "image.from_bytes", "fs.write_file",
          "fs.write_file_pieces", "event.emit", "event.emit_to"}) {
        per_command.emplace(command, kLargeMessageChars);
    }
    per_command.emplace("save_settings", kMaxSettingsBytes + kOrdinaryMessageChars);
    return host::PageMessageLimits(kOrdinaryMessageChars, std::move(per_command));
}

}  // namespace tarn::app
