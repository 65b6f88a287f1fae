/*
 * Turns property bytes into UTF-8. to_valid_utf8 returns well-formed text as it is and otherwise
 * walks it, with valid_sequence_length deciding what to keep. latin1_to_utf8 has nothing to
 * reject, as each byte value is itself a code point.
 */
#include "platform/x11/x11_text.h"

#include <cstdint>

#include "base/utf8.h"

namespace tarn::platform::x11 {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the valid sequence at the start of `text`, or 0.
size_t valid_sequence_length(std::string_view text) {
    // The text must not be empty, since its first byte is read at once; the caller's loop sees to
    // that.
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const auto continuation = [&](size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    const uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if (!continuation(i)) return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // E0 80 80 decodes to 0 and is overlong; F4 90 80 80 gives 0x110000, past the last code point.
    // Two-byte forms need no test, as the leads C0 and C1 are refused above.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF) return 0;
    return length;
}

}  // namespace

std::string to_valid_utf8(std::string_view text) {
    if (base::is_valid_utf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    while (!text.empty()) {
        const size_t length = valid_sequence_length(text);
        if (length == 0) {
            out += kReplacement;
            // Only one byte goes, so the surrogate ED A0 80 becomes three replacement characters,
            // and a valid character right after a broken lead survives.
            text.remove_prefix(1);
        } else {
            out += text.substr(0, length);
            text.remove_prefix(length);
        }
    }
    return out;
}

std::string latin1_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            // 0xE9 becomes C3 A9: the top two bits go into the lead byte, the low six into the
            // continuation.
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

}  // namespace tarn::platform::x11
