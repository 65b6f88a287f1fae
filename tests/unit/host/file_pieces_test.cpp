#include "host/services/file_pieces.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::host::services {
namespace {

using base::Json;

Json text(const std::string& value) {
    return {{"text", value}};
}
Json keyed(const std::string& key, const std::string& value) {
    return {{"key", key}, {"text", value}};
}
Json by_key(const std::string& key) {
    return {{"key", key}};
}

std::string assembled(FilePieces& pieces, const std::string& file, const Json& list) {
    auto whole = pieces.assemble(file, list);
    EXPECT_TRUE(whole.ok()) << list.dump() << ": " << (whole.ok() ? std::string() : whole.error());
    return whole.ok() ? *whole : std::string();
}

TEST(FilePiecesTest, KeptTextsStandInForTheirKeysUntilAListLeavesThemOut) {
    FilePieces pieces;
    EXPECT_EQ(
        assembled(pieces, "m", {text("["), keyed("a", "A"), text(","), keyed("b", "B"), text("]")}),
        "[A,B]");
    // A new piece first, an unchanged one by its key, a changed one with its text.
    EXPECT_EQ(assembled(pieces, "m",
                        {text("["), keyed("c", "C"), text(","), by_key("a"), text(","),
                         keyed("b", "B2"), text("]")}),
              "[C,A,B2]");
    // A key named twice gives its text twice.
    EXPECT_EQ(assembled(pieces, "m", Json::array({by_key("a"), by_key("a"), by_key("c")})), "AAC");
    // "b" was left out of the last list, so it is no longer kept.
    const auto dropped = pieces.assemble("m", Json::array({by_key("b")}));
    ASSERT_FALSE(dropped.ok());
    EXPECT_EQ(dropped.error(), "the piece b is not kept; send its text");
    // Another file keeps texts of its own.
    EXPECT_FALSE(pieces.assemble("other", Json::array({by_key("a")})).ok());
}

TEST(FilePiecesTest, ARefusedListLeavesWhatIsKept) {
    FilePieces pieces;
    assembled(pieces, "m", Json::array({keyed("a", "A"), keyed("b", "B")}));
    for (const Json& bad :
         {Json::array({by_key("a"), by_key("missing")}),
          Json::array({by_key("a"), Json{{"key", 5}}}), Json::array({by_key("a"), Json::object()}),
          Json::array({by_key("a"), Json{{"text", "x"}, {"other", "y"}}}),
          Json::array({by_key("a"), "text"}), Json("not a list")}) {
        EXPECT_FALSE(pieces.assemble("m", bad).ok()) << bad.dump();
    }
    EXPECT_EQ(assembled(pieces, "m", Json::array({by_key("b"), by_key("a")})), "BA");
}

// A file is written from its parts as they are; a write that fails keeps what was kept before it.
TEST(FilePiecesTest, AWriteGetsThePartsInOrderAndAFailedOneChangesNothingKept) {
    FilePieces pieces;
    std::vector<std::string> seen;
    const auto record = [&](std::span<const std::string_view> parts) -> Status {
        seen.assign(parts.begin(), parts.end());
        return {};
    };
    ASSERT_TRUE(
        pieces.write("m", Json::array({text("["), keyed("a", "A"), keyed("b", "B")}), record));
    EXPECT_EQ(seen, (std::vector<std::string>{"[", "A", "B"}));
    const auto full = [](std::span<const std::string_view>) -> Status { return fail("disk full"); };
    const Status failed = pieces.write("m", Json::array({keyed("c", "C"), by_key("a")}), full);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "disk full");
    // "b" is still kept and "c" never was.
    EXPECT_EQ(assembled(pieces, "m", Json::array({by_key("b"), by_key("a")})), "BA");
    EXPECT_FALSE(pieces.assemble("m", Json::array({by_key("c")})).ok());
}

}  // namespace
}  // namespace tarn::host::services
