#pragma once

#include <optional>
#include <string_view>

namespace tarn::host::x11 {

// The X key symbol of a canonical key name, or nothing for a name X has no symbol for.
std::optional<unsigned long> keysym_for_key(std::string_view key);

}  // namespace tarn::host::x11
