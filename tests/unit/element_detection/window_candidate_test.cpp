/*
 * Checks how found windows and detected elements become labelled candidates for the selector.
 * window_candidate_at_point builds on the top-level window search and adds a label made of a name,
 * two spaces and the size. DetectedCandidates offers that window lookup together with an element
 * lookup that runs a detector passed in by the caller.
 */
#include "element_detection/window_candidate.h"

#include <gtest/gtest.h>

#include "fake_window_lookup.h"

namespace tarn::element_detection {
namespace {

using testing::FakeWindowLookup;

// The title is trimmed before use. The class stands in only for an empty title: one made of blanks
// gives "Selection" even though the class is "app", and so does an empty title with a blank class.
TEST(WindowCandidateAtPoint, TheLabelIsTheTitleElseTheClassAndTheSize) {
    struct Case {
        const char* title;
        const char* class_name;
        const char* label;
    } cases[] = {
        {"  Editor \t", "app", "Editor  800 x 600"},
        {"", "Gimp-2.10", "Gimp-2.10  800 x 600"},
        {"   ", "app", "Selection  800 x 600"},
        {"", " ", "Selection  800 x 600"},
    };
    for (const Case& c : cases) {
        FakeWindowLookup lookup;
        lookup.add(1, c.title, {-100, 20, 800, 600}, c.class_name);
        lookup.hit = 1;
        auto candidate = window_candidate_at_point(lookup, 0, 100, SnapDebug{});
        ASSERT_TRUE(candidate) << c.title;
        EXPECT_EQ(candidate->label, c.label);
        EXPECT_EQ(candidate->kind, "Window");
        EXPECT_EQ(candidate->source, CandidateSource::Window);
        EXPECT_EQ(candidate->window_id, 1u);
        EXPECT_EQ(candidate->x, -100);
        EXPECT_EQ(candidate->w, 800u);
    }
    FakeWindowLookup empty;
    EXPECT_FALSE(window_candidate_at_point(empty, 0, 0, SnapDebug{}));
    // The skip list leaves the shell's surfaces out.
    FakeWindowLookup shell;
    shell.add(1, "Taskbar", {0, 1040, 1920, 40});
    shell.hit = 1;
    // The point lies inside the taskbar's rectangle, so the empty answer comes from the skip list
    // and not from a miss.
    EXPECT_FALSE(window_candidate_at_point(shell, 10, 1050, SnapDebug{}));
}

// The selector looks through its own window at what the screen shows: the program's main window
// is a window like any other there.
TEST(DetectedCandidates, ThroughTheSelectorToWhatTheScreenShowsAndTheBestDetectedElement) {
    constexpr uint32_t kOurs = 4242;
    FakeWindowLookup lookup;
    lookup.add(1, "Document", {0, 0, 1000, 800});
    lookup.add(2, "Tarn Screenshot", {100, 100, 600, 400}).process_id = kOurs;
    lookup.add(3, "Tarn Native Region Selector", {0, 0, 1920, 1080}, "TarnNativeRegionSelector")
        .process_id = kOurs;
    std::vector<std::pair<int32_t, int32_t>> detected;
    // The detector records its calls in a local vector captured by reference, so detected has to
    // outlive candidates.
    DetectedCandidates candidates(
        lookup,
        [&](int32_t x, int32_t y) -> Result<std::vector<ElementCandidate>> {
            detected.emplace_back(x, y);
            return std::vector<ElementCandidate>{{" Save ", "Button", 150, 150, 80, 24}};
        },
        SnapDebug{});
    // The hit test lands on the selector, over the main window or over the document.
    const std::pair<int32_t, uint32_t> cases[] = {{200, 2u}, {50, 1u}};
    for (const auto& [x, found] : cases) {
        lookup.hit = 3;
        auto candidate = candidates.window_at(x, 200);
        ASSERT_TRUE(candidate) << x;
        EXPECT_EQ(candidate->window_id, found) << x;
    }
    lookup.hit = 2;
    auto candidate = candidates.window_at(200, 200);
    ASSERT_TRUE(candidate);
    EXPECT_EQ(candidate->window_id, 2u);
    EXPECT_EQ(candidate->label, "Tarn Screenshot  600 x 400");
    auto element = candidates.best_element_at(160, 155, 1920, 1080);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->label, "Save  80 x 24");
    EXPECT_EQ(element->source, CandidateSource::Element);
    // A single recorded point shows that the three window_at calls did not run the detector and
    // that the element lookup passed its coordinates on unchanged.
    EXPECT_EQ(detected, (std::vector<std::pair<int32_t, int32_t>>{{160, 155}}));
}

}  // namespace
}  // namespace tarn::element_detection
