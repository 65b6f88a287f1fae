/*
 * Checks how a region selection start is routed: the value of a switch picks either the native
 * selector or the overlays. CountingStarter and a counting lambda stand in for the two routes, so
 * each case shows that one ran and the other did not.
 */
#include "overlay/region_selection_starter.h"

#include <gtest/gtest.h>

namespace tarn::overlay {
namespace {

struct CountingStarter final : RegionSelectionStarter {
    Status start() override {
        ++starts;
        return {};
    }
    int starts = 0;
};

TEST(NativeSelectorSwitch, OneOrTrueInAnyCase) {
    // The whole text has to match: spaces are not trimmed, "11" does not count as "1", and an
    // unset value means off.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"1", true},      {"true", true},   {"TRUE", true},        {"tRuE", true},
        {" true", false}, {"true ", false}, {"yes", false},        {"0", false},
        {"", false},      {"11", false},    {std::nullopt, false}, {"tru\xc3\xa9", false},
    };
    for (const auto& [value, on] : cases) {
        EXPECT_EQ(native_selector_switched_on(value), on) << value.value_or("(unset)");
    }
}

TEST(StartRegionSelection, TheSwitchChoosesTheNativeSelectorOrTheOverlays) {
    for (const bool native : {true, false}) {
        CountingStarter starter;
        int overlay_starts = 0;
        std::vector<std::string> lines;
        const RegionSelectionRoutes routes{starter,
                                           [&]() -> Status {
                                               ++overlay_starts;
                                               return {};
                                           },
                                           [&]() -> std::optional<std::string> {
                                               return native ? std::optional<std::string>("True")
                                                             : std::nullopt;
                                           },
                                           [&](const std::string& line) { lines.push_back(line); }};
        ASSERT_TRUE(start_region_selection(routes).ok());
        EXPECT_EQ(starter.starts, native ? 1 : 0);
        EXPECT_EQ(overlay_starts, native ? 0 : 1);
        // The same single line is logged whichever route is taken.
        EXPECT_EQ(lines,
                  std::vector<std::string>{"[selector/start] command requested region selection"});
    }
    CountingStarter starter;
    // With the switch unset and no overlay function given, the start has to return an error, since
    // calling an empty std::function throws. The log function is empty as well, and the start must
    // cope with that too.
    const RegionSelectionRoutes no_overlays{starter, {}, [] { return std::nullopt; }, {}};
    auto started = start_region_selection(no_overlays);
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), "Region selection is not available in this build yet");
}

}  // namespace
}  // namespace tarn::overlay
