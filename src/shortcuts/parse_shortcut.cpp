/*
 * Turns a shortcut text into modifier bits and one canonical key name. parse_shortcut normalizes
 * the text, then parse_tokens walks the pieces between plus signs, merging modifiers until the
 * first other token, which must be a known key and the last piece. Faults come back as a bare
 * description, which parse_shortcut wraps together with the text as the caller gave it.
 */
#include "shortcuts/parse_shortcut.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "shortcuts/key_names.h"

namespace tarn::shortcuts {
namespace {

constexpr std::array<std::pair<std::string_view, uint8_t>, 12> kModifierWords = {{
    {"alt", host::kAlt},
    {"option", host::kAlt},
    {"ctrl", host::kControl},
    {"control", host::kControl},
    {"shift", host::kShift},
    {"super", host::kSuper},
    {"cmd", host::kSuper},
    {"command", host::kSuper},
    {"cmdorctrl", host::kControl},
    {"cmdorcontrol", host::kControl},
    {"commandorctrl", host::kControl},
    {"commandorcontrol", host::kControl},
}};

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Only ASCII letters change; other bytes pass through whatever the locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement is never scanned again and the
    // loop always ends.
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

std::optional<uint8_t> modifier_bit(std::string_view token) {
    for (const auto& [word, bit] : kModifierWords) {
        if (word == token) return bit;
    }
    return std::nullopt;
}

std::vector<std::string_view> split_plus(std::string_view text) {
    std::vector<std::string_view> tokens;
    for (size_t start = 0;;) {
        const size_t plus = text.find('+', start);
        // The pieces are views into `text`, which must outlive them. Empty pieces are kept:
        // "ctrl++a" gives "ctrl", "" and "a", and the parser then reports the empty one.
        tokens.push_back(trim(text.substr(start, plus - start)));
        if (plus == std::string_view::npos) return tokens;
        start = plus + 1;
    }
}

// The grammar itself; answers the fault's description.
Result<host::Shortcut> parse_tokens(std::string_view text) {
    host::Shortcut shortcut;
    bool has_key = false;
    for (std::string_view token : split_plus(text)) {
        if (token.empty()) return fail("empty key name");
        // Tested before the modifier lookup, so "a+ctrl" fails at "ctrl" instead of being read as
        // "ctrl+a".
        if (has_key) {
            return fail(
                fmt::format("unexpected '{}' after the main key '{}'", token, shortcut.key));
        }
        if (auto bit = modifier_bit(token)) {
            // Merging with OR makes a repeated modifier harmless: "ctrl+control+a" equals
            // "ctrl+a".
            shortcut.modifiers |= *bit;
            continue;
        }
        auto key = canonical_key_name(token);
        if (!key) return fail(fmt::format("unknown key '{}'", token));
        shortcut.key = std::move(*key);
        has_key = true;
    }
    if (!has_key) return fail("no main key after the modifiers");
    return shortcut;
}

}  // namespace

Result<host::Shortcut> parse_shortcut(std::string_view text) {
    std::string normalized = lower(trim(text));
    // This also rewrites the word inside longer ones: "commandorctrl" becomes "cmdorctrl", which
    // the modifier table knows too.
    replace_all(normalized, "command", "cmd");
    replace_all(normalized, "option", "alt");
    if (normalized.empty()) return fail("Shortcut is empty");
    auto parsed = parse_tokens(normalized);
    if (!parsed) return fail(fmt::format("Invalid shortcut '{}': {}", text, parsed.error()));
    return parsed;
}

}  // namespace tarn::shortcuts
