#include "base/uuid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace tarn::base {
namespace {

TEST(UuidV4, HasCanonicalFormWithVersionAndVariantBits) {
    for (int i = 0; i < 200; ++i) {
        EXPECT_THAT(uuid_v4(), testing::MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-"
                                                     "[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
    }
}

// A generator that fills only some of the bytes, or repeats, shows up as a stuck position.
TEST(UuidV4, EveryRandomPositionVariesAndIdsDoNotRepeat) {
    constexpr int kCount = 2000;
    std::set<std::string> seen;
    std::array<std::set<char>, 36> per_position;
    for (int i = 0; i < kCount; ++i) {
        const std::string id = uuid_v4();
        ASSERT_EQ(id.size(), 36u);
        seen.insert(id);
        for (size_t p = 0; p < id.size(); ++p) per_position[p].insert(id[p]);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kCount));
    for (size_t p = 0; p < per_position.size(); ++p) {
        SCOPED_TRACE(p);
        if (p == 8 || p == 13 || p == 18 || p == 23 || p == 14) {
            EXPECT_EQ(per_position[p].size(), 1u);  // dashes and the version digit
        } else if (p == 19) {
            EXPECT_EQ(per_position[p].size(), 4u);  // variant: 8, 9, a, b
        } else {
            EXPECT_EQ(per_position[p].size(), 16u);
        }
    }
}

}  // namespace
}  // namespace tarn::base
