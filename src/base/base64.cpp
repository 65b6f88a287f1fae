/*
 * Converts bytes to padded base64 text and back. Both directions rest on one alphabet: encoding
 * indexes it directly, decoding goes through a reverse table built from it at compile time.
 * Decoding runs a tight loop over all quads but the last, then handles the last apart, since
 * padding may stand only there. The loop looks for the exact offset of a bad character only once a
 * quad is known to hold one.
 */
#include "base/base64.h"

#include <array>

#include "base/format.h"

namespace tarn::base::base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kInvalid = 0xFF;

// Bytes outside the alphabet, '=' among them, stay kInvalid, so misplaced padding fails the same
// test as any stray character.
constexpr std::array<uint8_t, 256> make_decode_table() {
    std::array<uint8_t, 256> table{};
    table.fill(kInvalid);
    for (uint8_t i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = i;
    return table;
}

constexpr std::array<uint8_t, 256> kDecode = make_decode_table();

uint8_t sextet(std::string_view text, size_t i) {
    return kDecode[static_cast<uint8_t>(text[i])];
}

Error bad_character(std::string_view text, size_t at) {
    const auto c = static_cast<uint8_t>(text[at]);
    if (c == '=') return fail(fmt::format("Invalid base64: misplaced padding at offset {}", at));
    return fail(fmt::format("Invalid base64: unexpected character 0x{:02X} at offset {}", c, at));
}

// Offset of the first non-alphabet character in text[from, from + count).
size_t first_invalid(std::string_view text, size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i) {
        if (sextet(text, i) == kInvalid) return i;
    }
    return from + count;
}

}  // namespace

std::string encode(std::span<const uint8_t> bytes) {
    // Rounds up to whole quads and prefills with '=', so the tail overwrites only the characters
    // that carry data: 4 bytes give (4 + 2) / 3 * 4 = 8 characters, the last two left as padding.
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    char* dst = out.data();
    const uint8_t* src = bytes.data();
    const size_t whole = bytes.size() / 3 * 3;
    for (size_t i = 0; i < whole; i += 3) {
        const uint32_t n = uint32_t{src[i]} << 16 | uint32_t{src[i + 1]} << 8 | src[i + 2];
        dst[0] = kAlphabet[n >> 18];
        dst[1] = kAlphabet[(n >> 12) & 0x3F];
        dst[2] = kAlphabet[(n >> 6) & 0x3F];
        dst[3] = kAlphabet[n & 0x3F];
        dst += 4;
    }
    const size_t rest = bytes.size() - whole;
    // One left-over byte fills two characters, two fill three. The byte 0x4D gives n = 0x4D0000,
    // hence indexes 19 and 16 and the text "TQ==".
    if (rest > 0) {
        uint32_t n = uint32_t{src[whole]} << 16;
        if (rest == 2) n |= uint32_t{src[whole + 1]} << 8;
        dst[0] = kAlphabet[n >> 18];
        dst[1] = kAlphabet[(n >> 12) & 0x3F];
        if (rest == 2) dst[2] = kAlphabet[(n >> 6) & 0x3F];
    }
    return out;
}

Result<std::vector<uint8_t>> decode(std::string_view text) {
    if (text.size() % 4 != 0) {
        return fail(fmt::format("Invalid base64: length {} is not a multiple of 4", text.size()));
    }
    if (text.empty()) return std::vector<uint8_t>{};

    // At most two characters count as padding. In "A===" the second character is still taken as
    // data and is refused as misplaced padding.
    const size_t padding = text.back() != '=' ? 0 : text[text.size() - 2] != '=' ? 1 : 2;
    const size_t body = text.size() - 4;  // every quad but the last has no padding
    std::vector<uint8_t> out(text.size() / 4 * 3 - padding);
    uint8_t* dst = out.data();

    for (size_t i = 0; i < body; i += 4) {
        const uint8_t a = sextet(text, i), b = sextet(text, i + 1), c = sextet(text, i + 2),
                      d = sextet(text, i + 3);
        // kInvalid is the only table value with the top bit set, so one test covers all four.
        if ((a | b | c | d) & 0x80) return bad_character(text, first_invalid(text, i, 4));
        const uint32_t n = uint32_t{a} << 18 | uint32_t{b} << 12 | uint32_t{c} << 6 | d;
        dst[0] = static_cast<uint8_t>(n >> 16);
        dst[1] = static_cast<uint8_t>(n >> 8);
        dst[2] = static_cast<uint8_t>(n);
        dst += 3;
    }

    const size_t data_chars = 4 - padding;
    if (const size_t bad = first_invalid(text, body, data_chars); bad < body + data_chars) {
        return bad_character(text, bad);
    }
    uint32_t n = 0;
    for (size_t i = 0; i < data_chars; ++i) n |= uint32_t{sextet(text, body + i)} << (18 - 6 * i);
    // One output byte leaves 16 of the 24 bits unused, two leave 8. "TR==" gives n = 0x4D1000,
    // which has a bit under the mask 0xFFFF and is refused; "TQ==" is the accepted spelling of
    // 0x4D.
    const uint32_t unused_bits_mask = padding == 2 ? 0xFFFF : padding == 1 ? 0xFF : 0;
    if (n & unused_bits_mask) {
        return fail(fmt::format("Invalid base64: non-zero padding bits at offset {}",
                                body + data_chars - 1));
    }
    for (size_t i = 0; i < 3 - padding; ++i) dst[i] = static_cast<uint8_t>(n >> (16 - 8 * i));
    return out;
}

}  // namespace tarn::base::base64
