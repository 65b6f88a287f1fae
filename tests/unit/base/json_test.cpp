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

TEST(ToPrettyJson, SortsRuntimeKeysAndKeepsDeclaredOrderForRecords) {
    Json sorted;
    sorted["b"] = 1;
    sorted["a"] = {{"y", true}, {"x", nullptr}};
    EXPECT_EQ(to_pretty_json(sorted),
              "{\n"
              "  \"a\": {\n"
              "    \"x\": null,\n"
              "    \"y\": true\n"
              "  },\n"
              "  \"b\": 1\n"
              "}");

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
    EXPECT_EQ(to_pretty_json(value), "\"a\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace tarn::base
