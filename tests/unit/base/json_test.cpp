/*
 * Exercises parse_json and to_pretty_json through their results alone. Good text must come back as
 * a document whose values can be read. Bad text must come back as an error that starts with
 * "Invalid JSON: ", and the NUL and depth refusals have exact messages of their own. Two small
 * builders make text of a chosen nesting depth, so that the limit can be probed on both sides.
 */
#include "base/json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarn::base {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(ParseJson, ReadsNestedValues) {
    const auto parsed = parse_json(R"({"name": "shot", "size": [640, 480], "ok": true})");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ((*parsed)["name"], "shot");
    EXPECT_EQ((*parsed)["size"][1], 480);
    EXPECT_EQ((*parsed)["ok"], true);
}

TEST(ParseJson, RejectsMalformedTextWithTheParsersMessage) {
    // "{} {}" starts with a complete document, so it is refused only if the parser insists on
    // using up the whole text.
    const char* cases[] = {
        "",         "{", R"({"a":})", "[1,]", "{} {}", "'single'",
        "\"\xff\"",  // invalid UTF-8 inside a string
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const auto parsed = parse_json(text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_THAT(parsed.error(), StartsWith("Invalid JSON: "));
        EXPECT_THAT(parsed.error(), HasSubstr("parse error"));
    }
}

// The parser would stop at the NUL and take the text before it.
TEST(ParseJson, RejectsANulByteAnywhere) {
    // The lengths are given because a plain literal would end at its first NUL: "{}\0garbage" is 2
    // + 1 + 7 = 10 bytes, and without the 10 the test would pass a valid "{}".
    for (const std::string& text :
         {std::string("{}\0", 3), std::string("{}\0garbage", 10), std::string("[\0]", 3)}) {
        const auto parsed = parse_json(text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error(), "Invalid JSON: the text holds a NUL byte");
    }
}

// One bracket pair counts as one level: a depth of 3 gives "[[[]]]".
std::string nested_arrays(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// A depth of 2 gives {"a":{"a":0}}. The 0 in the middle is a plain value and adds no level.
std::string nested_objects(size_t depth) {
    std::string text;
    for (size_t i = 0; i < depth; ++i) text += R"({"a":)";
    return text + "0" + std::string(depth, '}');
}

// Copying or dumping a document recurses once per level: a deep one from outside is refused
// as invalid before anything could do either.
TEST(ParseJson, NestingPastTheLimitIsInvalidJson) {
    struct Case {
        std::string text;
        bool accepted;
    };
    // The mixed cases show that arrays and objects share one count: an array around kMaxJsonDepth
    // - 1 objects just fits, and around kMaxJsonDepth objects it is one level too deep.
    const Case cases[] = {
        {nested_arrays(kMaxJsonDepth), true},
        {nested_objects(kMaxJsonDepth), true},
        {"[" + nested_objects(kMaxJsonDepth - 1) + "]", true},
        {nested_arrays(kMaxJsonDepth + 1), false},
        {nested_objects(kMaxJsonDepth + 1), false},
        {"[" + nested_objects(kMaxJsonDepth) + "]", false},
        {nested_arrays(80000), false},
        {std::string(80000, '['), false},  // never closed: still refused for its depth first
    };
    for (const Case& c : cases) {
        // The longest text is 160000 bytes, so a failure shows its first 40 characters and its
        // size.
        SCOPED_TRACE(c.text.substr(0, 40) + "... " + std::to_string(c.text.size()) + " bytes");
        const auto parsed = parse_json(c.text);
        if (c.accepted) {
            ASSERT_TRUE(parsed.ok()) << parsed.error();
            // Copies and dumps at the full permitted depth, the two recursions the limit is there
            // for. The dump can equal the input because the builders write no spaces.
            EXPECT_EQ(Json(*parsed).dump(), c.text);
        } else {
            ASSERT_FALSE(parsed.ok());
            EXPECT_EQ(parsed.error(), "Invalid JSON: nested deeper than 512 levels");
        }
    }
}

TEST(ToPrettyJson, SortsRuntimeKeysAndKeepsDeclaredOrderForRecords) {
    Json sorted;
    sorted["b"] = 1;
    // A list of pairs that start with strings becomes an object, as the expected text below shows.
    sorted["a"] = {{"y", true}, {"x", nullptr}};
    EXPECT_EQ(to_pretty_json(sorted),
              "{\n"
              "  \"a\": {\n"
              "    \"x\": null,\n"
              "    \"y\": true\n"
              "  },\n"
              "  \"b\": 1\n"
              "}");

    // The same insertion order, b before a, now has to survive into the output.
    OrderedJson record;
    record["b"] = 1;
    record["a"] = OrderedJson::array({1, 2});
    EXPECT_EQ(to_pretty_json(record),
              "{\n"
              "  \"b\": 1,\n"
              "  \"a\": [\n"
              "    1,\n"
              "    2\n"
              "  ]\n"
              "}");
}

TEST(ToPrettyJson, ReplacesInvalidUtf8InsteadOfThrowing) {
    const Json value = std::string("a\xff");
    // The byte FF cannot occur in UTF-8, so it comes out as EF BF BD, the encoding of the
    // replacement character U+FFFD.
    EXPECT_EQ(to_pretty_json(value), "\"a\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace tarn::base
