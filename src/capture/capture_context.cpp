/*
 * Builds the text of the fallback line and writes diagnostic lines to standard error, each joined
 * with its line break before the one fputs call.
 */
#include "capture/capture_context.h"

#include <cstdio>

#include "base/format.h"

namespace tarn::capture {

void write_stderr_line(const std::string& line) {
    std::string text = line;
    text += '\n';
    std::fputs(text.c_str(), stderr);
}

std::string native_fallback_line(const std::string& kind, const std::string& native_error) {
    return fmt::format(
        "[capture/windows/native] falling back to the screen-capture library for {} capture: {}",
        kind, native_error);
}

}  // namespace tarn::capture
