/*
 * Checks the two steps that turn an update feed into an offer: parse_manifest reads the JSON text,
 * then select_update compares its version with the running one and picks the platform's package.
 * Selection has three outcomes, an offered update, an empty optional when nothing is newer, and an
 * error. The tests keep the last two apart.
 */
#include "host/updater/manifest.h"

#include <gtest/gtest.h>

namespace tarn::host::updater {
namespace {

constexpr std::string_view kFeed = R"({
  "version": "0.1.38",
  "notes": "Faster scrolling capture",
  "pub_date": "2025-03-01T10:00:00Z",
  "platforms": {
    "linux-x86_64": {"url": "https://dl.example.com/tarn-0.1.38", "signature": "c2ln"},
    "windows-x86_64": {"url": "https://dl.example.com/tarn-0.1.38.msi", "signature": "d2lu"}
  }
})";

// Skips the JSON step, so a test of select_update can vary just the version and the URL. The only
// package is for linux-x86_64.
Manifest manifest_with(std::string version, std::string url = "https://dl.example.com/p") {
    Manifest manifest;
    manifest.version = std::move(version);
    manifest.platforms["linux-x86_64"] = {std::move(url), "c2ln"};
    return manifest;
}

TEST(UpdateFeed, ParsesTheFeedAndOffersItsNewerVersion) {
    auto manifest = parse_manifest(kFeed);
    ASSERT_TRUE(manifest.ok()) << manifest.error();
    EXPECT_EQ(manifest->platforms.size(), 2u);

    auto update = select_update(*manifest, "0.1.37", "linux-x86_64");
    ASSERT_TRUE(update.ok()) << update.error();
    // ok() says that the feed was usable; the inner optional says whether there is something to
    // offer, hence the double dereference below.
    ASSERT_TRUE(update->has_value());
    const Update& offered = **update;
    EXPECT_EQ(offered.version, "0.1.38");
    EXPECT_EQ(offered.current_version, "0.1.37");
    EXPECT_EQ(offered.date, "2025-03-01T10:00:00Z");
    EXPECT_EQ(offered.body, "Faster scrolling capture");
    EXPECT_EQ(offered.package.url, "https://dl.example.com/tarn-0.1.38");
    EXPECT_EQ(offered.package.signature, "c2ln");

    // Kept between the check and the installation in this form.
    auto kept = update_from_json(update_to_json(offered));
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept->package.url, offered.package.url);
    EXPECT_EQ(kept->date, offered.date);
}

TEST(UpdateFeed, OffersNothingForAnEqualOrOlderVersion) {
    // All of these sort below the running 0.1.38. A pre-release comes before its release, so
    // 0.1.38-rc.1 is older, and a leading v or a build suffix must not turn the answer into an
    // error.
    for (const char* version :
         {"0.1.37", "0.1.36", "0.0.99", "v0.1.37", "0.1.37+rebuild", "0.1.38-rc.1"}) {
        auto update = select_update(manifest_with(version), "0.1.38", "linux-x86_64");
        ASSERT_TRUE(update.ok()) << version << ": " << update.error();
        EXPECT_FALSE(update->has_value()) << version;
    }
}

TEST(UpdateFeed, OptionalFieldsMayBeAbsentOrNull) {
    auto manifest = parse_manifest(
        R"({"version":"1.0.0","notes":null,"platforms":{"linux-x86_64":{"url":"https://x/p","signature":"s"}}})");
    ASSERT_TRUE(manifest.ok()) << manifest.error();
    EXPECT_FALSE(manifest->notes.has_value());
    EXPECT_FALSE(manifest->pub_date.has_value());
}

TEST(UpdateFeed, RefusesMalformedFeeds) {
    // After the first two, each text is a feed with one thing missing or of the wrong type, so
    // each refusal has a single cause.
    for (const char* text : {
             "not json",
             "[]",
             R"({"platforms":{}})",
             R"({"version":1,"platforms":{}})",
             R"({"version":"1.0.0"})",
             R"({"version":"1.0.0","platforms":[]})",
             R"({"version":"1.0.0","notes":5,"platforms":{}})",
             R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://x/p"}}})",
             R"({"version":"1.0.0","platforms":{"linux-x86_64":{"signature":"s"}}})",
             R"({"version":"1.0.0","platforms":{"linux-x86_64":"https://x/p"}})",
         }) {
        EXPECT_FALSE(parse_manifest(text).ok()) << text;
    }
}

TEST(UpdateFeed, RefusesAFeedNestedPastTheLimit) {
    // `depth` levels in all, the feed's object counted.
    const auto feed = [](size_t depth) {
        // The object is level one and the arrays add depth - 1, so feed(512) opens 511 brackets
        // and still parses.
        return R"({"version":"1.0.0","platforms":{},"extra":)" + std::string(depth - 1, '[') +
               std::string(depth - 1, ']') + "}";
    };
    auto at_limit = parse_manifest(feed(512));
    ASSERT_TRUE(at_limit.ok()) << at_limit.error();
    // 513 is the first depth past the limit; 80000 is deep enough that a parser making one call
    // per level could exhaust its stack.
    for (size_t depth : {513, 80000}) {
        auto refused = parse_manifest(feed(depth));
        ASSERT_FALSE(refused.ok()) << depth;
        EXPECT_EQ(refused.error(),
                  "invalid update feed: Invalid JSON: nested deeper than 512 levels");
    }
}

TEST(UpdateFeed, RefusesANewerReleaseItCannotInstall) {
    // These must give an error, since an empty optional would look the same as being up to date.
    struct Case {
        const char* name;
        Manifest manifest;
        const char* platform;
        const char* error;
    } cases[] = {
        {"bad version", manifest_with("0.1.x"), "linux-x86_64", "invalid version"},
        {"no package here", manifest_with("0.1.38"), "linux-aarch64",
         "no package for linux-aarch64"},
        {"package over http", manifest_with("0.1.38", "http://dl.example.com/p"), "linux-x86_64",
         "not https"},
    };
    for (const auto& c : cases) {
        auto update = select_update(c.manifest, "0.1.37", c.platform);
        ASSERT_FALSE(update.ok()) << c.name;
        EXPECT_NE(update.error().find(c.error), std::string::npos)
            << c.name << ": " << update.error();
    }
}

}  // namespace
}  // namespace tarn::host::updater
