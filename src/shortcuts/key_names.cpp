/*
 * Decides which main-key tokens a shortcut may use and gives each its one canonical spelling. A
 * token is tried as a printable character or function key, then against the named keys, then
 * against the aliases; one that fits none yields nothing. key_names builds its list from the same
 * tests and tables, leaving out the aliases.
 */
#include "shortcuts/key_names.h"

#include <array>
#include <utility>

namespace tarn::shortcuts {
namespace {

constexpr std::array<std::string_view, 29> kNamedKeys = {
    "printscreen",
    "space",
    "plus",
    "tab",
    "enter",
    "backspace",
    "delete",
    "insert",
    "home",
    "end",
    "pageup",
    "pagedown",
    "up",
    "down",
    "left",
    "right",
    "escape",
    "capslock",
    "numlock",
    "scrolllock",
    "pause",
    "contextmenu",
    "audiovolumeup",
    "audiovolumedown",
    "audiovolumemute",
    "mediaplaypause",
    "mediatracknext",
    "mediatrackprevious",
    "mediastop",
};

// Other spellings: the page's names for the arrows, and words for characters.
constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kAliases = {{
    {"arrowup", "up"},
    {"arrowdown", "down"},
    {"arrowleft", "left"},
    {"arrowright", "right"},
    {"return", "enter"},
    {"esc", "escape"},
    {"del", "delete"},
    {"minus", "-"},
    {"equal", "="},
    {"comma", ","},
    {"period", "."},
    {"slash", "/"},
    {"backslash", "\\"},
    {"semicolon", ";"},
    {"quote", "'"},
    {"backquote", "`"},
    {"bracketleft", "["},
    {"bracketright", "]"},
}};

constexpr int kFunctionKeys = 24;

// One printable character; "+" separates tokens and so is never one.
bool is_character_key(std::string_view token) {
    // Capitals are refused because tokens arrive in lower case, which also keeps key_names from
    // listing a letter twice.
    return token.size() == 1 && token[0] > ' ' && token[0] < 0x7f && token[0] != '+' &&
           !(token[0] >= 'A' && token[0] <= 'Z');
}

bool is_function_key(std::string_view token) {
    // At most two digits can follow the "f", so the number cannot overflow; a lone "f" is a
    // character key instead.
    if (token.size() < 2 || token.size() > 3 || token[0] != 'f') return false;
    int number = 0;
    for (char digit : token.substr(1)) {
        if (digit < '0' || digit > '9') return false;
        number = number * 10 + (digit - '0');
    }
    // A leading zero is refused so that each key has one spelling: "f5" passes, "f05" does not,
    // and "f25" exceeds the limit.
    return token[1] != '0' && number >= 1 && number <= kFunctionKeys;
}

}  // namespace

std::optional<std::string> canonical_key_name(std::string_view token) {
    if (is_character_key(token) || is_function_key(token)) return std::string(token);
    for (std::string_view name : kNamedKeys) {
        if (name == token) return std::string(name);
    }
    for (const auto& [alias, name] : kAliases) {
        if (alias == token) return std::string(name);
    }
    return std::nullopt;
}

std::vector<std::string> key_names() {
    std::vector<std::string> names;
    // The 94 characters from '!' to '~', less "+" and 26 capitals, give 67 names; 24 function keys
    // and 29 named keys make 120.
    for (char c = '!'; c < 0x7f; ++c) {
        if (is_character_key(std::string_view(&c, 1))) names.emplace_back(1, c);
    }
    for (int n = 1; n <= kFunctionKeys; ++n) names.push_back("f" + std::to_string(n));
    for (std::string_view name : kNamedKeys) names.emplace_back(name);
    return names;
}

}  // namespace tarn::shortcuts
