#include "app/capture_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/scrolling_pick.h"

namespace tarn::app {
namespace {

// The scrolling capture is open from the pick on, before its run has begun; the overlays, above
// everything, name the session while they are up.
TEST(CaptureGateTest, TheSessionThatHoldsTheScreenIsNamedFromItsSigns) {
    struct Case {
        SessionSigns signs;
        OpenSession open;
    };
    const Case cases[] = {
        {{}, OpenSession::none},
        {{.overlays = true}, OpenSession::overlays},
        {{.scrolling_picked = true}, OpenSession::scrolling_run},
        {{.scrolling_running = true}, OpenSession::scrolling_run},
        {{.scrolling_picked = true, .scrolling_running = true}, OpenSession::scrolling_run},
        {{.native_selector = true}, OpenSession::native_selector},
        {{.overlays = true, .scrolling_picked = true}, OpenSession::overlays},
        {{.scrolling_picked = true, .native_selector = true}, OpenSession::scrolling_run},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(open_session_from(c.signs), c.open)
            << c.signs.overlays << c.signs.scrolling_picked << c.signs.scrolling_running
            << c.signs.native_selector;
    }
}

// From the click that picks the window to the run's start nothing else is open, yet a capture
// asked for then is turned away; once the pick settles (the run ended, or the page gave up)
// captures go again.
TEST(CaptureGateTest, APickedScrollingTargetTurnsCapturesAwayUntilItSettles) {
    ScrollingPick pick;
    std::vector<std::string> err;
    CaptureGate gate{[&pick] { return open_session_from({.scrolling_picked = pick.pending()}); },
                     [&err](const std::string& line) { err.push_back(line); }};
    EXPECT_FALSE(gate.turns_away("fullscreen", "hotkey"));
    pick.picked();
    EXPECT_TRUE(gate.turns_away("fullscreen", "hotkey"));
    EXPECT_TRUE(gate.turns_away("region", "tray"));
    pick.settled();
    EXPECT_FALSE(gate.turns_away("region", "tray"));
    EXPECT_EQ(err, (std::vector<std::string>{
                       "[capture] turned away a fullscreen capture from the hotkey: the scrolling "
                       "capture is open",
                       "[capture] turned away a region capture from the tray: the scrolling "
                       "capture is open"}));
}

}  // namespace
}  // namespace tarn::app
