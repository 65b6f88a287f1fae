#include "base/utf8.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace tarn::base {
namespace {

struct Decoded {
    char32_t code_point;
    size_t length;  // 0 when the bytes at this position are not valid UTF-8
};

// Decodes one code point starting at `at` (which must be inside `text`).
Decoded decode(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[at + i]); };
    const auto continuation = [&](size_t i) {
        return at + i < text.size() && (byte(i) & 0xC0) == 0x80;
    };
    const uint8_t lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    if (lead < 0xC2) return {0, 0};  // continuation byte or overlong two-byte lead
    if (lead < 0xE0) {
        if (!continuation(1)) return {0, 0};
        return {static_cast<char32_t>((lead & 0x1F) << 6 | (byte(1) & 0x3F)), 2};
    }
    if (lead < 0xF0) {
        if (!continuation(1) || !continuation(2)) return {0, 0};
        const char32_t cp = (lead & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
        if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
        return {cp, 3};
    }
    if (lead < 0xF5) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) return {0, 0};
        const char32_t cp =
            (lead & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
        if (cp < 0x10000 || cp > 0x10FFFF) return {0, 0};
        return {cp, 4};
    }
    return {0, 0};
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool is_white_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

// Upper-case code points in [first, last] map to cp + delta; with `alternate`, only every other
// code point starting at `first` is upper case (the usual upper/lower pair layout).
struct CaseRange {
    char32_t first;
    char32_t last;
    int32_t delta;
    bool alternate;
};

// Sorted by `first`, non-overlapping.
constexpr std::array kLowerRanges{
    CaseRange{0x0041, 0x005A, 32, false},     // A-Z
    CaseRange{0x00C0, 0x00D6, 32, false},     // À-Ö
    CaseRange{0x00D8, 0x00DE, 32, false},     // Ø-Þ
    CaseRange{0x0100, 0x012F, 1, true},       //
    CaseRange{0x0130, 0x0130, -199, false},   // İ -> i
    CaseRange{0x0132, 0x0137, 1, true},       //
    CaseRange{0x0139, 0x0148, 1, true},       //
    CaseRange{0x014A, 0x0177, 1, true},       //
    CaseRange{0x0178, 0x0178, -121, false},   // Ÿ -> ÿ
    CaseRange{0x0179, 0x017E, 1, true},       //
    CaseRange{0x0370, 0x0373, 1, true},       // Heta, Sampi
    CaseRange{0x0376, 0x0376, 1, false},      // Pamphylian digamma
    CaseRange{0x037F, 0x037F, 116, false},    // Yot
    CaseRange{0x0386, 0x0386, 38, false},     // Ά
    CaseRange{0x0388, 0x038A, 37, false},     // Έ-Ί
    CaseRange{0x038C, 0x038C, 64, false},     // Ό
    CaseRange{0x038E, 0x038F, 63, false},     // Ύ-Ώ
    CaseRange{0x0391, 0x03A1, 32, false},     // Α-Ρ
    CaseRange{0x03A3, 0x03AB, 32, false},     // Σ-Ϋ
    CaseRange{0x03CF, 0x03CF, 8, false},      // Kai
    CaseRange{0x03D8, 0x03EF, 1, true},       // archaic letters and Coptic
    CaseRange{0x03F4, 0x03F4, -60, false},    // ϴ -> θ
    CaseRange{0x03F7, 0x03F7, 1, false},      // Sho
    CaseRange{0x03F9, 0x03F9, -7, false},     // lunate sigma
    CaseRange{0x03FA, 0x03FA, 1, false},      // San
    CaseRange{0x03FD, 0x03FF, -130, false},   // reversed lunate sigmas
    CaseRange{0x0400, 0x040F, 80, false},     // Ѐ-Џ
    CaseRange{0x0410, 0x042F, 32, false},     // А-Я
    CaseRange{0x0460, 0x0481, 1, true},       //
    CaseRange{0x048A, 0x04BF, 1, true},       //
    CaseRange{0x04C0, 0x04C0, 15, false},     // palochka
    CaseRange{0x04C1, 0x04CE, 1, true},       //
    CaseRange{0x04D0, 0x052F, 1, true},       // includes Cyrillic Supplement
    CaseRange{0x1E00, 0x1E95, 1, true},       // Latin Extended Additional
    CaseRange{0x1E9E, 0x1E9E, -7615, false},  // ẞ -> ß
    CaseRange{0x1EA0, 0x1EFF, 1, true},       // Vietnamese
};

char32_t lower_code_point(char32_t cp) {
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    const auto* range =
        std::upper_bound(kLowerRanges.begin(), kLowerRanges.end(), cp,
                         [](char32_t value, const CaseRange& r) { return value < r.first; });
    if (range == kLowerRanges.begin()) return cp;
    --range;
    if (cp > range->last) return cp;
    if (range->alternate && (cp - range->first) % 2 != 0) return cp;
    return static_cast<char32_t>(static_cast<int32_t>(cp) + range->delta);
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = decode(text, at).length;
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string trim_unicode_whitespace(std::string_view text) {
    // One forward pass: decoding backwards from the end would have to resynchronise on invalid
    // bytes, and treating those as content keeps both ends consistent.
    size_t begin = text.size();
    size_t end = 0;
    for (size_t at = 0; at < text.size();) {
        const Decoded d = decode(text, at);
        const size_t length = d.length == 0 ? 1 : d.length;
        if (d.length == 0 || !is_white_space(d.code_point)) {
            begin = std::min(begin, at);
            end = at + length;
        }
        at += length;
    }
    if (begin >= end) return {};
    return std::string(text.substr(begin, end - begin));
}

std::string to_lower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const Decoded d = decode(text, at);
        if (d.length == 0) {
            out += text[at];
            ++at;
            continue;
        }
        append_utf8(out, lower_code_point(d.code_point));
        at += d.length;
    }
    return out;
}

}  // namespace tarn::base
