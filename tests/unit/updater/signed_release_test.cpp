/*
 * Checks how a version and a platform travel in a signature's trusted comment, as tab-separated
 * name:value fields beside those minisign writes. with_release_fields appends the two, and
 * parse_signed_release finds them again or refuses the comment.
 */
#include "host/updater/signed_release.h"

#include <gtest/gtest.h>

namespace tarn::host::updater {
namespace {

TEST(SignedRelease, ReadsTheFieldsAmongMinisignsOwn) {
    const SignedRelease release{"0.1.38", "linux-x86_64"};
    const std::string comment =
        with_release_fields("timestamp:1740823200\tfile:tarn-screenshot\thashed", release);
    EXPECT_EQ(comment,
              "timestamp:1740823200\tfile:tarn-screenshot\thashed\tversion:0.1.38\t"
              "platform:linux-x86_64");
    // With nothing before them the fields start without a tab, which would otherwise leave an
    // empty first field.
    EXPECT_EQ(with_release_fields("", release), "version:0.1.38\tplatform:linux-x86_64");

    // The order is free, and fields other than these two are skipped.
    const char* comments[] = {
        "version:0.1.38\tplatform:linux-x86_64",
        "platform:linux-x86_64\tversion:0.1.38\tfile:tarn-screenshot",
    };
    for (const char* text : comments) {
        auto read = parse_signed_release(text);
        ASSERT_TRUE(read.ok()) << text << ": " << read.error();
        EXPECT_EQ(read->version, "0.1.38") << text;
        EXPECT_EQ(read->platform, "linux-x86_64") << text;
    }
}

TEST(SignedRelease, RefusesACommentThatDoesNotNameOneRelease) {
    // An empty value counts as missing, so "platform:" gets the same error as no platform at all.
    // A repeated field is refused rather than settled by taking the first or the last.
    struct Case {
        const char* comment;
        const char* error;
    } cases[] = {
        {"timestamp:1740823200\tfile:tarn-screenshot\thashed", "does not name the version"},
        {"version:0.1.38", "does not name the version"},
        {"version:0.1.38\tplatform:", "does not name the version"},
        // Only whole tab-separated fields count.
        {"tarn version:0.1.38 platform:linux-x86_64", "does not name the version"},
        {"version:0.1.38\tplatform:linux-x86_64\tversion:0.1.30", "names its version twice"},
        {"version:0.1.38\tplatform:linux-x86_64\tplatform:linux-aarch64",
         "names its platform twice"},
        {"version:latest\tplatform:linux-x86_64", "names an invalid version"},
    };
    for (const auto& c : cases) {
        auto read = parse_signed_release(c.comment);
        ASSERT_FALSE(read.ok()) << c.comment;
        EXPECT_NE(read.error().find(c.error), std::string::npos)
            << c.comment << ": " << read.error();
    }
}

}  // namespace
}  // namespace tarn::host::updater
