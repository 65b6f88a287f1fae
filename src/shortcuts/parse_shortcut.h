#pragma once

#include <string_view>

#include "base/result.h"
#include "host/global_shortcuts.h"

namespace tarn::shortcuts {

// A shortcut text such as "ctrl+shift+a": modifier words first, one main key last, joined by
// "+"; case and blanks around tokens do not matter. Fails with "Shortcut is empty" or
// "Invalid shortcut '{text}': {fault}".
Result<host::Shortcut> parse_shortcut(std::string_view text);

}  // namespace tarn::shortcuts
