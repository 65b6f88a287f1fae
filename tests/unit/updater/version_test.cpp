/*
 * Version texts are parsed and compared in both directions, and malformed ones must already fail
 * in parsing. The order() helper joins the two steps for the comparison table and folds the
 * outcome to -1, 0 or 1, so a row's expected value can be negated for the swapped pair.
 */
#include "host/updater/version.h"

#include <gtest/gtest.h>

namespace tarn::host::updater {
namespace {

int order(std::string_view a, std::string_view b) {
    auto left = parse_version(a);
    auto right = parse_version(b);
    EXPECT_TRUE(left.ok()) << a;
    EXPECT_TRUE(right.ok()) << b;
    // 99 equals neither an expected value nor its negation, so a row that fails to parse cannot
    // pass as a comparison.
    if (!left || !right) return 99;
    const auto result = compare_versions(*left, *right);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

TEST(Version, ComparesBySemverPrecedence) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"0.1.37", "0.1.37", 0},
        {"0.1.38", "0.1.37", 1},
        {"0.1.36", "0.1.37", -1},
        {"0.2.0", "0.1.99", 1},
        {"1.0.0", "0.99.99", 1},
        {"0.1.10", "0.1.9", 1},  // numeric, not text order
        {"v0.1.38", "0.1.38", 0},
        {"0.1.38+build.7", "0.1.38", 0},
        {"0.1.38-beta.1", "0.1.38", -1},
        {"0.1.38-beta.1", "0.1.37", 1},
        // The chain from the semantic-versioning rules, each below the next.
        {"1.0.0-alpha", "1.0.0-alpha.1", -1},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
        {"1.0.0-alpha.beta", "1.0.0-beta", -1},
        {"1.0.0-beta", "1.0.0-beta.2", -1},
        {"1.0.0-beta.2", "1.0.0-beta.11", -1},
        {"1.0.0-beta.11", "1.0.0-rc.1", -1},
        {"1.0.0-rc.1", "1.0.0", -1},
        {"1.0.0-rc.1", "1.0.0-rc.1", 0},
        {"18446744073709551615.0.0", "18446744073709551614.9.9", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(order(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // The row "0.1.38", "0.1.37", 1 also demands -1 for "0.1.37" against "0.1.38".
        EXPECT_EQ(order(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

// The long number is 2^64, one above the largest major number the comparison table accepts, and
// must be refused instead of wrapping to 0.
TEST(Version, RefusesMalformedTexts) {
    for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.x", "1.2.3-",
                             "1.2.3-beta..1", "1.2.3-01", "1.2.3+", "1.2.3-be_ta", " 1.2.3",
                             "1.2.-3", "18446744073709551616.0.0", "V1.2.3"}) {
        EXPECT_FALSE(parse_version(text).ok()) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace tarn::host::updater
