/*
 * Checks base64 encoding and strict decoding from three sides: fixed pairs run in both directions,
 * pseudo-random bytes make the round trip, and malformed texts must be refused with a cause and
 * mostly an offset. Decoding results are tested with ok() before the value is read.
 */
#include "base/base64.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tarn::base {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::vector<uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(Base64, MatchesKnownEncodings) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::string text;
    };
    // 0xFB 0xFF 0xBF splits into the six-bit values 62, 63, 62, 63, hence "+/+/". A lone 0xFF
    // gives 63 and then 48, its two remaining bits followed by four zero bits, hence "/w==".
    const Case cases[] = {
        // RFC 4648 section 10.
        {bytes_of(""), ""},
        {bytes_of("f"), "Zg=="},
        {bytes_of("fo"), "Zm8="},
        {bytes_of("foo"), "Zm9v"},
        {bytes_of("foob"), "Zm9vYg=="},
        {bytes_of("fooba"), "Zm9vYmE="},
        {bytes_of("foobar"), "Zm9vYmFy"},
        // The last two alphabet characters, and bytes that are not text.
        {{0xFB, 0xFF, 0xBF}, "+/+/"},
        {{0x00, 0x00, 0x00, 0x00}, "AAAAAA=="},
        {{0xFF}, "/w=="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64::encode(c.bytes), c.text);
        const auto decoded = base64::decode(c.text);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(*decoded, c.bytes);
    }
}

// Every tail length and every byte value goes through both directions.
TEST(Base64, RoundTripsRandomBytesOfEveryTailLength) {
    // The fixed seed gives the same bytes on each run, so a failing size can be reproduced.
    std::mt19937 random(42);
    for (size_t size = 0; size <= 600; ++size) {
        std::vector<uint8_t> bytes(size);
        for (auto& b : bytes) b = static_cast<uint8_t>(random());
        const std::string text = base64::encode(bytes);
        // The division must come first, as it rounds up to whole groups: 4 bytes give (4 + 2) / 3
        // = 2 groups, so 8 characters, and 0 bytes give none.
        ASSERT_EQ(text.size(), (size + 2) / 3 * 4);
        const auto decoded = base64::decode(text);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        ASSERT_EQ(*decoded, bytes) << "size " << size;
    }
}

TEST(Base64, RejectsMalformedTextWithTheCause) {
    struct Case {
        std::string text;
        std::string cause;
    };
    // Length is judged before characters, so "Zm9v\n" is reported for its length. Padding may only
    // fill the end of the last group, after at least two characters. Unused bits must be zero: in
    // "Zh==" the 'h' is 33, binary 100001, whose low four bits are left over and not zero, while
    // 'g' is 100000 and passes.
    const Case cases[] = {
        {"Zg=", "length 3 is not a multiple of 4"},
        {"Zm9vY", "length 5 is not a multiple of 4"},
        {"Zm9v\n", "length 5"},
        {"Zm9-", "unexpected character 0x2D at offset 3"},  // URL-safe alphabet
        {"Zm_v", "unexpected character 0x5F at offset 2"},
        {"Zm 9", "unexpected character 0x20 at offset 2"},
        {std::string("Zm9v\0AAA", 8), "unexpected character 0x00 at offset 4"},
        {"Zm9vYm\xC3\xA9", "unexpected character 0xC3 at offset 6"},
        {"=Zg=", "misplaced padding at offset 0"},
        {"Zg=a", "misplaced padding at offset 2"},
        {"====", "misplaced padding at offset 0"},
        {"Z===", "misplaced padding at offset 1"},
        {"Zg==Zm9v", "misplaced padding at offset 2"},
        {"Zh==", "non-zero padding bits at offset 1"},
        {"Zm9=", "non-zero padding bits at offset 2"},
    };
    for (const auto& c : cases) {
        // PrintToString escapes NUL and other unprintable bytes, so the trace shows the whole
        // input.
        SCOPED_TRACE(testing::PrintToString(c.text));
        const auto decoded = base64::decode(c.text);
        ASSERT_FALSE(decoded.ok());
        EXPECT_THAT(decoded.error(), StartsWith("Invalid base64: "));
        EXPECT_THAT(decoded.error(), HasSubstr(c.cause));
    }
}

}  // namespace
}  // namespace tarn::base
