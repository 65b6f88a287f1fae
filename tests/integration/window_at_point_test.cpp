// The window under a point, as the window manager on the virtual display stacks real windows.
#include <gtest/gtest.h>

#include "element_detection/top_level_window.h"
#include "host_fixture.h"
#include "loop_pump.h"
#include "platform/x11/x11_window_lookup.h"
// Last: Xlib defines macros (Status, None) that clash with names of ours.
#include "x11_fixture_windows.h"

namespace tarn::testing {
namespace {

TEST(WindowAtPointOnX11, FindsTheTopmostWindowAndPassesOverOverlaysAndTheShell) {
    FixtureWindows fixture;
    ASSERT_NE(fixture.display(), nullptr);
    ASSERT_TRUE(fixture.wait_for_window_manager());
    const ::Window below = fixture.create({.title = "Document below",
                                           .colour = {200, 10, 10},
                                           .x = 300,
                                           .y = 200,
                                           .width = 400,
                                           .height = 300});
    const ::Window above = fixture.create({.title = "Palette above",
                                           .colour = {10, 200, 10},
                                           .x = 350,
                                           .y = 250,
                                           .width = 100,
                                           .height = 80});
    fixture.create({.title = "panel",
                    .colour = {1, 1, 1},
                    .x = 0,
                    .y = 1000,
                    .width = 1920,
                    .height = 40,
                    .window_type = "_NET_WM_WINDOW_TYPE_DOCK"});

    platform::x11::X11WindowLookup lookup;
    const element_detection::SnapDebug quiet{};
    auto found = element_detection::top_level_window_at_point(lookup, 380, 280, quiet);
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(found->target_window, static_cast<uint32_t>(above));
    EXPECT_EQ(found->title, "Palette above");
    EXPECT_EQ(found->process_id, static_cast<uint32_t>(getpid()));
    // The rectangle is the window as users see it, the frame included.
    EXPECT_LE(found->left, 350);
    EXPECT_GE(found->width(), 100u);

    found = element_detection::top_level_window_at_point(lookup, 650, 450, quiet);
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(found->target_window, static_cast<uint32_t>(below));

    // An overlay of ours on top (unmanaged, like the selection overlays) is looked through.
    fixture.create({.title = "Region Selection",
                    .colour = {0, 0, 0},
                    .x = 0,
                    .y = 0,
                    .width = 1920,
                    .height = 1080,
                    .override_redirect = true});
    found = element_detection::top_level_window_at_point(lookup, 650, 450, quiet);
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(found->target_window, static_cast<uint32_t>(below));

    // The panel is the shell's, and nothing else lies under it.
    found = element_detection::top_level_window_at_point(lookup, 10, 1010, quiet);
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error(), "No non-overlay top-level window found under cursor at (10, 1010)");
}

// What the hit test finds at the point: the title of the window there, or empty.
std::string title_at(platform::WindowLookup& lookup, int32_t x, int32_t y) {
    auto hit = lookup.window_at(x, y);
    if (!hit || !*hit) return {};
    auto facts = lookup.facts(**hit);
    return facts ? facts->title : std::string();
}

TEST(WindowAtPointOnX11, AWindowIgnoringCursorEventsIsLookedThroughByTheHitTest) {
    HostFixture fixture;
    host::WindowSpec spec;
    spec.label = "overlay-1";
    spec.title = "Pass-through fixture";
    spec.x = 900;
    spec.y = 500;
    spec.width = 300;
    spec.height = 200;
    ASSERT_TRUE(fixture.host().create(spec).ok());
    platform::x11::X11WindowLookup lookup;
    const auto shows = [&](const std::string& title) {
        return pump_until([&] { return title_at(lookup, 1000, 600) == title; }, 30000);
    };
    ASSERT_TRUE(shows("Pass-through fixture"));

    ASSERT_TRUE(fixture.host().set_ignore_cursor_events("overlay-1", true).ok());
    EXPECT_TRUE(shows("")) << "still hit: " << title_at(lookup, 1000, 600);
    ASSERT_TRUE(fixture.host().set_ignore_cursor_events("overlay-1", false).ok());
    EXPECT_TRUE(shows("Pass-through fixture"));
    EXPECT_FALSE(fixture.host().set_ignore_cursor_events("overlay-9", true).ok());
    (void)fixture.host().destroy("overlay-1");
}

}  // namespace
}  // namespace tarn::testing
