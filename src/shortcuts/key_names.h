#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::shortcuts {

// The canonical name of a main-key token (already lower case), or nothing for a name that is no
// key. Other spellings of one key ("arrowup", "up") share one canonical name.
std::optional<std::string> canonical_key_name(std::string_view token);

// Every canonical key name, so a shortcut service can be checked against all of them.
std::vector<std::string> key_names();

}  // namespace tarn::shortcuts
