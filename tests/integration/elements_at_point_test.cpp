// Element detection over a real accessibility bus: a GTK window with known controls, the
// window manager's windows and the accessibility helper, on the virtual display.
#include "element_detection/elements_at_point.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "accessible_fixture_layout.h"
#include "base/clock.h"
#include "element_detection/accessibility_client.h"
#include "element_detection/detect_elements.h"
#include "platform/linux/spawned_helper.h"
#include "platform/x11/x11_window_lookup.h"
// Last: Xlib defines macros (Status, None) that clash with names of ours.
#include "x11_fixture_windows.h"

namespace tarn::testing {
namespace {

using namespace std::chrono_literals;
using element_detection::ElementCandidate;

// Runs the fixture program and the helper as processes of their own, and the detection code inside
// the test. A test calls start_fixture first, then asks for points through
// elements_when_accessible until the controls have appeared, after which elements_at is enough.
struct Rig {
    Rig()
        : fixture_app(TARN_FIXTURE_PATH, {"--x", "200", "--y", "150"}), helper(TARN_HELPER_PATH) {}

    // The fixture's window id once it is shown.
    uint32_t start_fixture() {
        if (!fixture_app.start().ok()) return 0;
        // The fixture's first line has to be "ready " and its window id in decimal: "ready
        // 4194307" gives 4194307, as the prefix is 6 characters long. A failed start, no line
        // within 20 seconds or any other text gives 0, which is no window's id.
        auto line = fixture_app.read_line(std::chrono::steady_clock::now() + 20s);
        if (!line.ok() || !line->has_value() || (*line)->rfind("ready ", 0) != 0) return 0;
        return static_cast<uint32_t>(std::stoul((*line)->substr(6)));
    }

    // Wires the detection to the real window lookup, which fills two of its roles, and to the
    // accessibility client. The callbacks refer to this object and to the local detection, so they
    // are good only for the duration of this call.
    Result<base::Json> elements_at(int32_t x, int32_t y) {
        const element_detection::ElementDetectionDeps detection{
            lookup,
            lookup,
            [this](const element_detection::AccessibleTarget& target) {
                return client.elements_at_point(target, 2s, false);
            },
            {}};
        const element_detection::ElementsAtPointDeps deps{
            paused, [&](int32_t px, int32_t py) {
                return element_detection::detect_elements_at_point(detection, px, py);
            }};
        return element_detection::get_elements_at_point(deps, x, y);
    }

    // Polls until the fixture's controls are on the accessibility bus, which it joins on its own
    // time after it has shown its window.
    Result<base::Json> elements_when_accessible(int32_t x, int32_t y) {
        Result<base::Json> answer = fail("not asked");
        FixtureWindows::wait_until(
            [&] {
                answer = elements_at(x, y);
                // The window itself is the first element, so an answer of size 1 means its
                // controls can't be seen yet. On a timeout the last answer is returned as it is,
                // and the caller's assertions can print it.
                return answer.ok() && answer->size() > 1;
            },
            20s);
        return answer;
    }

    platform::linux_desktop::SpawnedHelper fixture_app;
    platform::linux_desktop::SpawnedHelper helper;
    // Initialised with helper, so it has to be declared after it: members are built in this order
    // and destroyed in reverse.
    element_detection::AccessibilityClient client{helper};
    platform::x11::X11WindowLookup lookup;
    std::atomic<bool> paused{false};
};

// The expected form of one element, with x and y in screen coordinates. The tests compare it as a
// whole object, so a wrong value in one field is enough to fail.
base::Json element_json(const std::string& name, const std::string& type, int32_t x, int32_t y,
                        uint32_t width, uint32_t height) {
    return {{"height", height}, {"name", name}, {"type", type},
            {"width", width},   {"x", x},       {"y", y}};
}

TEST(ElementsAtPointOnX11, AnswersTheWindowThenTheControlUnderThePoint) {
    FixtureWindows display;
    ASSERT_NE(display.display(), nullptr);
    ASSERT_TRUE(display.wait_for_window_manager());
    Rig rig;
    const uint32_t window = rig.start_fixture();
    ASSERT_NE(window, 0u);
    // Two rectangles are needed: the one from facts is what the window element must report, while
    // the client rectangle is the origin the controls' layout positions are added to. Both are
    // read from the live window, so the test doesn't rely on it being placed exactly where it was
    // asked to be.
    const auto frame = rig.lookup.facts(window);
    const auto client = rig.lookup.client_rect(window);
    ASSERT_TRUE(frame && client);
    const auto layout = fixture_layout(0);
    const auto window_json = element_json(kFixtureTitle, "Window", frame->rect.x, frame->rect.y,
                                          frame->rect.width, frame->rect.height);

    struct Case {
        FixtureControl control;
        const char* name;
        const char* type;
    };
    const Case cases[] = {{layout.controls[1], "Beta (Button)", "Button"},
                          {layout.controls[3], "Edit", "Edit"}};
    for (const auto& c : cases) {
        const int32_t x = client->x + c.control.x;
        const int32_t y = client->y + c.control.y;
        // Asks at the control's middle but expects its whole rectangle. With the client area at x
        // 200 and a control at x 20 that is 80 wide, the question is put at 260 and the answer
        // must say x 220, width 80.
        auto answer =
            rig.elements_when_accessible(x + c.control.width / 2, y + c.control.height / 2);
        ASSERT_TRUE(answer.ok()) << answer.error();
        // Guards the two indexed reads below. Further elements may follow the second and are not
        // checked.
        ASSERT_GE(answer->size(), 2u) << answer->dump();
        EXPECT_EQ((*answer)[0], window_json);
        EXPECT_EQ((*answer)[1],
                  element_json(c.name, c.type, x, y, c.control.width, c.control.height))
            << answer->dump();
    }

    // An overlay of ours over the button: the answer is what lies beneath it.
    const auto& beta = layout.controls[1];
    const int32_t beta_x = client->x + beta.x;
    const int32_t beta_y = client->y + beta.y;
    // Starts 50 pixels left of and above the button and measures 300 by 200, so the point asked
    // below, 10 pixels into the button, is 60 pixels inside the overlay both ways. With
    // override_redirect the window manager leaves its position alone.
    display.create({.title = "Region Selection",
                    .colour = {10, 10, 10},
                    .x = beta_x - 50,
                    .y = beta_y - 50,
                    .width = 300,
                    .height = 200,
                    .override_redirect = true});
    // One question without polling is enough, since the loop above has already found the controls
    // on the bus.
    auto beneath = rig.elements_at(beta_x + 10, beta_y + 10);
    ASSERT_TRUE(beneath.ok()) << beneath.error();
    ASSERT_GE(beneath->size(), 2u) << beneath->dump();
    EXPECT_EQ((*beneath)[0], window_json);
    EXPECT_EQ((*beneath)[1],
              element_json("Beta (Button)", "Button", beta_x, beta_y, beta.width, beta.height));
}

}  // namespace
}  // namespace tarn::testing
