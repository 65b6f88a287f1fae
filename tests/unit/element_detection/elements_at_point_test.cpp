#include "element_detection/elements_at_point.h"

#include <gtest/gtest.h>

#include "fakes/fake_clock.h"
#include "fakes/fake_host.h"

namespace tarn::element_detection {
namespace {

struct Rig {
    Rig() {
        for (const char* label : {"main", "overlay", "overlay-1"}) {
            host::WindowSpec spec;
            spec.label = label;
            EXPECT_TRUE(host.create(spec).ok());
        }
        host.calls.clear();
    }
    ElementsAtPointDeps deps() {
        return {host, sleeper, paused,
                [this](int32_t x, int32_t y) -> Result<std::vector<ElementCandidate>> {
                    // The overlays let input through while detection looks.
                    overlays_ignored_during_detection =
                        host.windows["overlay"].ignore_cursor_events;
                    asked.emplace_back(x, y);
                    return detected;
                },
                [](const std::string&) {}};
    }
    fakes::FakeWindows host;
    base::FakeSleeper sleeper;
    std::atomic<bool> paused{false};
    Result<std::vector<ElementCandidate>> detected{std::vector<ElementCandidate>{}};
    std::vector<std::pair<int32_t, int32_t>> asked;
    bool overlays_ignored_during_detection = false;
};

TEST(GetElementsAtPoint, AnswersTheCandidatesAsJsonWithSortedKeys) {
    Rig rig;
    rig.detected = std::vector<ElementCandidate>{{"Editor", "Window", -8, -8, 1936, 1048},
                                                 {"OK (Button)", "Button", 10, 20, 30, 40}};
    auto answer = get_elements_at_point(rig.deps(), 15, 25);
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(
        answer->dump(),
        R"json([{"height":1048,"name":"Editor","type":"Window","width":1936,"x":-8,"y":-8},)json"
        R"json({"height":40,"name":"OK (Button)","type":"Button","width":30,"x":10,"y":20}])json");
    EXPECT_TRUE(rig.overlays_ignored_during_detection);
    EXPECT_FALSE(rig.host.windows["overlay-1"].ignore_cursor_events);
    EXPECT_EQ(rig.sleeper.sleeps,
              (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(12)}));
}

TEST(GetElementsAtPoint, PausedAnswersNothingAndFailuresPassThrough) {
    Rig rig;
    rig.paused = true;
    rig.host.windows["overlay"].ignore_cursor_events = true;
    auto paused = get_elements_at_point(rig.deps(), 1, 2);
    ASSERT_TRUE(paused.ok());
    EXPECT_EQ(paused->dump(), "[]");
    EXPECT_TRUE(rig.asked.empty());
    EXPECT_FALSE(rig.host.windows["overlay"].ignore_cursor_events);

    rig.paused = false;
    rig.detected = fail("No non-overlay top-level window found under cursor at (1, 2)");
    auto failed = get_elements_at_point(rig.deps(), 1, 2);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "No non-overlay top-level window found under cursor at (1, 2)");
    EXPECT_FALSE(rig.host.windows["overlay"].ignore_cursor_events);
}

}  // namespace
}  // namespace tarn::element_detection
