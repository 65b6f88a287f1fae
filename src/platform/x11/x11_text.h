#pragma once

#include <string>
#include <string_view>

namespace tarn::platform::x11 {

// Other programs' property texts are not to be trusted: every invalid sequence becomes U+FFFD,
// so the text can always be written as JSON.
std::string to_valid_utf8(std::string_view text);

// WM_NAME of type STRING is ISO 8859-1.
std::string latin1_to_utf8(std::string_view text);

}  // namespace tarn::platform::x11
