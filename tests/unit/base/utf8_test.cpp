/*
 * Tests three helpers for UTF-8 text: validation, trimming of Unicode white space and
 * lower-casing. Most tests are tables of input and expected output, written as raw bytes where the
 * exact encoding matters. The trimming and lower-casing tests also sweep over code points, which
 * encode turns into text. The last sweep feeds the result of to_lower to is_valid_utf8, so it
 * relies on both.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn::base {
namespace {

// Writes one to three bytes, so it is right only for code points below 0x10000, which covers the
// callers here. U+20AC splits into 2, 02 and 2C and gives E2 82 AC.
std::string encode(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

TEST(IsValidUtf8, AcceptsWellFormedAndRejectsMalformedSequences) {
    struct Case {
        std::string text;
        bool valid;
    };
    // Several cases sit right at a boundary: F4 8F BF BF is the last code point, F4 90 80 80 the
    // one after it, and ED A0 80 is U+D800, the first surrogate.
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"\xC3\xA9", true},           // é
        {"\xE2\x82\xAC", true},       // €
        {"\xF0\x9F\x98\x80", true},   // emoji
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\x80", false},              // lone continuation
        {"\xC3", false},              // truncated at end
        {"\xC3(", false},             // missing continuation
        {"\xE2\x82", false},          // truncated three-byte
        {"\xC0\x80", false},          // overlong NUL
        {"\xC1\xBF", false},          // overlong
        {"\xE0\x80\x80", false},      // overlong three-byte
        {"\xF0\x80\x80\x80", false},  // overlong four-byte
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xF5\x80\x80\x80", false},  // invalid lead
        {"ok\xFF", false},            // invalid byte after valid text
    };
    for (const auto& c : cases) {
        // Prints unprintable bytes as escapes, so a failing case can be read even if its text is
        // malformed.
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(is_valid_utf8(c.text), c.valid);
    }
}

TEST(TrimUnicodeWhitespace, TrimsEveryWhiteSpaceCodePointAtBothEnds) {
    // The code points take one, two or three bytes in UTF-8, so trimming has to step back over
    // whole sequences at the end of the text and not single bytes.
    const char32_t white_space[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                    0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                    0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                    0x2029, 0x202F, 0x205F, 0x3000};
    std::string all;
    for (char32_t cp : white_space) {
        SCOPED_TRACE(static_cast<uint32_t>(cp));
        const std::string ws = encode(cp);
        // The white space between the letters has to stay; only the two ends are trimmed.
        EXPECT_EQ(trim_unicode_whitespace(ws + "a" + ws + "b" + ws), "a" + ws + "b");
        all += ws;
    }
    // With nothing but white space, the scans from both ends meet, and the result must be empty.
    EXPECT_EQ(trim_unicode_whitespace(all), "");
}

TEST(TrimUnicodeWhitespace, KeepsContentThatOnlyLooksBlank) {
    struct Case {
        std::string text;
        std::string trimmed;
    };
    // U+200B begins with E2 80 just like the spaces U+2000 to U+200A, so a test on the first two
    // bytes would trim too much. In the cases with a byte order mark or a lone C2 in front, the
    // space behind it is inside the content and stays.
    const Case cases[] = {
        {"", ""},
        {"x", "x"},
        {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},  // U+200B is not White_Space
        {"\xE1\xA0\x8E", "\xE1\xA0\x8E"},                            // U+180E is not either
        {"\xEF\xBB\xBF x", "\xEF\xBB\xBF x"},                        // byte order mark
        {" \xFF ", "\xFF"},                                          // invalid byte is content
        {"\xE3\x80 ", "\xE3\x80"},                                   // truncated U+3000
        {"\xC2 a", "\xC2 a"},                                        // truncated U+00A0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(trim_unicode_whitespace(c.text), c.trimmed);
    }
}

TEST(ToLower, LowerCasesEachSupportedScript) {
    struct Case {
        std::string text;
        std::string lower;
    };
    // The signs @ [ ` { are the direct neighbours of A to Z and a to z in ASCII and catch a range
    // that is one too wide. Some results change length: İ goes from two bytes to one, ẞ from three
    // to two. Pairs do not follow one parity either: Ā is U+0100 and maps to the next odd number,
    // Ĺ is U+0139 and maps to the next even one.
    const Case cases[] = {
        {"Hello, WORLD @[`{ 09", "hello, world @[`{ 09"},
        {"ÀÉÎÕÖØÜÝÞ", "àéîõöøüýþ"},
        {"× ß ÿ µ", "× ß ÿ µ"},  // no simple lower-case form, or already lower case
        {"ĀĂĄĆĈĊČĎĐĒĜĦĨĮ", "āăąćĉċčďđēĝħĩį"},
        {"ĲĴĶĹĻĽĿŁŃŅŇŊŌŒŔŠŦŴŶ", "ĳĵķĺļľŀłńņňŋōœŕšŧŵŷ"},
        {"ŸŹŻŽ", "ÿźżž"},
        {"İ", "i"},
        {"ıĸŉſ", "ıĸŉſ"},
        {"ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ", "αβγδεζηθικλμνξοπρστυφχψω"},
        {"ΆΈΉΊΌΎΏΪΫ", "άέήίόύώϊϋ"},
        {"ϘϢϮϴϷϹϺϽϾϿͰͶͿϏ", "ϙϣϯθϸϲϻͻͼͽͱͷϳϗ"},
        {"ЀЁЂЏАБВЯ", "ѐёђџабвя"},
        {"ПРИВЕТ, МИР", "привет, мир"},
        {"ѠѢҀҊҾӀӁӃӍӐӘӾԀԮ", "ѡѣҁҋҿӏӂӄӎӑәӿԁԯ"},
        {"ḀẔẞẠỸ", "ḁẕßạỹ"},
        {"中文 😀 ǅ", "中文 😀 ǅ"},  // outside the supported blocks: unchanged
        {"A\xFF"
         "B\xC3",
         "a\xFF"
         "b\xC3"},  // invalid bytes pass through
        {"\xC3\x80\xC3", "\xC3\xA0\xC3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(to_lower(c.text), c.lower);
    }
}

// Catches a mapping that lands on another upper-case letter or off its pair.
TEST(ToLower, IsIdempotentAndKeepsTextValidAcrossSupportedBlocks) {
    for (char32_t cp = 0x20; cp < 0x1F00; ++cp) {
        // Leaves out U+0530 to U+1DFF, so the sweep covers U+0020 to U+052F and U+1E00 to U+1EFF.
        if (cp >= 0x530 && cp < 0x1E00) continue;
        SCOPED_TRACE(static_cast<uint32_t>(cp));
        const std::string once = to_lower(encode(cp));
        ASSERT_TRUE(is_valid_utf8(once));
        // If Ĺ (U+0139) wrongly became Ļ (U+013B), a second pass would move on to U+013C and the
        // two results would differ.
        ASSERT_EQ(to_lower(once), once);
    }
}

}  // namespace
}  // namespace tarn::base
