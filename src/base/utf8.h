#pragma once

#include <string>
#include <string_view>

namespace tarn::base {

// Strict UTF-8: rejects overlong forms, surrogates and code points above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// Trims every Unicode White_Space code point from both ends. Invalid bytes count as content.
std::string trim_unicode_whitespace(std::string_view text);

// Unicode simple lower-casing (one code point to one code point) for ASCII, Latin-1,
// Latin Extended-A, Latin Extended Additional, Greek and Coptic, and Cyrillic; other code points
// and invalid bytes pass through unchanged.
std::string to_lower(std::string_view text);

}  // namespace tarn::base
