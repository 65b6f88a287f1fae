#include <gtest/gtest.h>

#include "app/capture_commands.h"
#include "fake_platform.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_host.h"

namespace tarn::app {
namespace {

using State = fakes::FakeWindows::State;
using std::chrono::milliseconds;

class NullClipboard final : public host::Clipboard {
  public:
    Status write_text(const std::string&) override { return {}; }
    Status write_png(std::span<const uint8_t>) override { return {}; }
};

// The wait before the picture is for a main window that has to leave the screen; one that is
// not on it is captured at once.
TEST(CaptureScreen, WaitsOnlyForAMainWindowThatWasOnTheScreen) {
    struct Case {
        const char* name;
        std::optional<State> main;
        int polls_on_screen;  // how often the server still reports it shown after the hide
        std::vector<milliseconds> sleeps;
    };
    const std::vector<Case> cases = {
        {"visible and focused", State{true, false, true, false}, 0, {milliseconds(160)}},
        {"visible behind another program", State{true, false, false, false}, 2,
         {milliseconds(10), milliseconds(10), milliseconds(160)}},
        {"in the tray", State{false, false, false, false}, 0, {}},
        {"minimized", State{true, true, false, false}, 0, {}},
        {"hidden and minimized", State{false, true, false, false}, 0, {}},
        {"no main window", std::nullopt, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture::testing::FakeCapturePlatform platform;
        platform.screen.monitor_list = {{"only", 0, 0, 64, 32, true}};
        fakes::FakeWindows windows;
        if (c.main) windows.windows["main"] = *c.main;
        NullClipboard clipboard;
        base::FakeSleeper sleeper;
        int asked = 0;
        CaptureCommands commands{{platform.context, windows, clipboard, sleeper, platform.clock, {},
                                  [&] { return asked++ < c.polls_on_screen; }, {}}};
        for (const char* mode : {"fullscreen", "monitor"}) {
            SCOPED_TRACE(mode);
            sleeper.sleeps.clear();
            asked = 0;
            if (c.main) windows.windows["main"] = *c.main;
            ASSERT_TRUE(commands.capture_screen({mode, false, false}));
            EXPECT_EQ(sleeper.sleeps, c.sleeps);
            if (c.main) {
                EXPECT_FALSE(windows.windows["main"].visible) << "left in the picture";
            }
        }
    }
}

}  // namespace
}  // namespace tarn::app
