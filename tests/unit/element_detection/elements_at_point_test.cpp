/*
 * Calls get_elements_at_point with a canned detector and checks the JSON it answers, the pause
 * switch and the way a failure comes back. The Rig's detector notes each point it is asked for,
 * which is how a test tells an empty answer from a detection that never ran.
 */
#include "element_detection/elements_at_point.h"

#include <gtest/gtest.h>

namespace tarn::element_detection {
namespace {

struct Rig {
    ElementsAtPointDeps deps() {
        return {paused, [this](int32_t x, int32_t y) -> Result<std::vector<ElementCandidate>> {
                    asked.emplace_back(x, y);
                    return detected;
                }};
    }
    std::atomic<bool> paused{false};
    Result<std::vector<ElementCandidate>> detected{std::vector<ElementCandidate>{}};
    std::vector<std::pair<int32_t, int32_t>> asked;
};

TEST(GetElementsAtPoint, AnswersTheCandidatesAsJsonWithSortedKeys) {
    Rig rig;
    // Negative coordinates are ordinary here, since a window may start left of or above the
    // primary monitor. They must reach the JSON unchanged.
    rig.detected = std::vector<ElementCandidate>{{"Editor", "Window", -8, -8, 1936, 1048},
                                                 {"OK (Button)", "Button", 10, 20, 30, 40}};
    auto answer = get_elements_at_point(rig.deps(), 15, 25);
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(
        answer->dump(),
        R"json([{"height":1048,"name":"Editor","type":"Window","width":1936,"x":-8,"y":-8},)json"
        R"json({"height":40,"name":"OK (Button)","type":"Button","width":30,"x":10,"y":20}])json");
    EXPECT_EQ(rig.asked, (std::vector<std::pair<int32_t, int32_t>>{{15, 25}}));
}

TEST(GetElementsAtPoint, PausedAnswersNothingAndFailuresPassThrough) {
    Rig rig;
    rig.paused = true;
    auto paused = get_elements_at_point(rig.deps(), 1, 2);
    ASSERT_TRUE(paused.ok());
    EXPECT_EQ(paused->dump(), "[]");
    // The pause is checked before the detector runs, so the empty array costs no lookup.
    EXPECT_TRUE(rig.asked.empty());

    rig.paused = false;
    rig.detected = fail("No non-overlay top-level window found under cursor at (1, 2)");
    auto failed = get_elements_at_point(rig.deps(), 1, 2);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "No non-overlay top-level window found under cursor at (1, 2)");
}

}  // namespace
}  // namespace tarn::element_detection
