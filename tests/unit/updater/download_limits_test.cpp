/*
 * Puts announced lengths and chunk sizes through DownloadLimits and checks whether the download is
 * accepted or which error it gets. The calls go in a fixed order: start, then add for the chunks,
 * then finish.
 */
#include "host/updater/download_limits.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarn::host::updater {
namespace {

// Runs a download of `chunks` through the limits; answers the first refusal, or success.
Status run(uint64_t limit, std::optional<uint64_t> announced, std::vector<uint64_t> chunks) {
    DownloadLimits limits(limit);
    // An announced 1001 against a limit of 1000 is refused before a chunk arrives.
    if (auto started = limits.start(announced); !started) return started;
    for (uint64_t chunk : chunks) {
        // The running total is what counts: 600 passes, and 401 more makes 1001, over the limit.
        if (auto added = limits.add(chunk); !added) return added;
    }
    // A short download shows up at the end, as with 100 of 150.
    return limits.finish();
}

TEST(DownloadLimits, HoldsTheDownloadToItsAnnouncedLengthAndTheLimit) {
    struct Case {
        const char* name;
        std::optional<uint64_t> announced;
        std::vector<uint64_t> chunks;
        const char* error;  // null: accepted
    } cases[] = {
        {"exact length", 150, {100, 50}, nullptr},
        {"no length announced", std::nullopt, {100, 50}, nullptr},
        {"cut short", 150, {100}, "cut short: 100 of 150"},
        {"longer than announced", 150, {100, 60}, "longer than the announced 150"},
        {"announced over the limit", 1001, {}, "larger than the limit of 1000"},
        {"grows over the limit", std::nullopt, {600, 401}, "larger than the limit of 1000"},
        {"exactly the limit", 1000, {1000}, nullptr},
    };
    for (const auto& c : cases) {
        const Status result = run(1000, c.announced, c.chunks);
        if (c.error == nullptr) {
            EXPECT_TRUE(result.ok()) << c.name << ": " << result.error();
        } else {
            ASSERT_FALSE(result.ok()) << c.name;
            // The table holds just the telling part of the message, so the wording around it may
            // change.
            EXPECT_NE(result.error().find(c.error), std::string::npos)
                << c.name << ": " << result.error();
        }
    }
}

}  // namespace
}  // namespace tarn::host::updater
