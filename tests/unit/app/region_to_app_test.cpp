#include "app/region_to_app.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/capture_commands.h"
#include "base/base64.h"
#include "base/byte_envelope.h"
#include "base/strict_png.h"
#include "fake_platform.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_host.h"

namespace tarn::app {
namespace {

class RecordingClipboard final : public host::Clipboard {
  public:
    Status write_text(const std::string&) override { return {}; }
    Status write_png(std::span<const uint8_t> png) override {
        pngs.emplace_back(png.begin(), png.end());
        return {};
    }
    std::vector<std::vector<uint8_t>> pngs;
};

struct Rig {
    Rig() {
        // Two monitors side by side; the fake desktop's colour tells every screen point apart.
        platform.screen.monitor_list = {{"left", 0, 0, 1920, 1080, true},
                                        {"right", 1920, 0, 1920, 1080, false}};
        windows.windows["main"] = {false, false, false, false};
    }
    RegionToAppDeps deps() {
        return {[this]() -> Result<bool> {
                    calls.push_back("claim");
                    if (claim_error) return fail(*claim_error);
                    return claim;
                },
                [this]() -> Status {
                    calls.push_back("end");
                    if (end_error) return fail(*end_error);
                    return {};
                },
                [this](const RegionArgs& a) {
                    calls.push_back("capture");
                    return commands.capture_region_png(a);
                },
                events,
                windows,
                sleeper,
                [this](const std::string& line) { lines.push_back(line); }};
    }
    capture::testing::FakeCapturePlatform platform;
    fakes::FakeWindows windows;
    fakes::FakeEvents events;
    RecordingClipboard clipboard;
    base::FakeSleeper sleeper;
    CaptureCommands commands{
        {platform.context, windows, clipboard, sleeper, platform.clock, {}, {}}};
    bool claim = true;
    std::optional<std::string> claim_error;
    std::optional<std::string> end_error;
    std::vector<std::string> calls;
    std::vector<std::string> lines;
};

TEST(CaptureRegionToApp, ARegionAcrossMonitorsArrivesWithExactlyItsPixels) {
    Rig rig;
    // 1890 … 1949 spans the seam between the monitors.
    const RegionArgs region{1890, 500, 60, 7, true};
    auto reply = capture_region_to_app(rig.deps(), region);
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(*reply, "null");
    EXPECT_EQ(rig.calls, (std::vector<std::string>{"claim", "end", "capture"}));
    // The overlays are gone from the screen before it is captured.
    EXPECT_EQ(rig.sleeper.sleeps,
              (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(220)}));
    ASSERT_EQ(rig.events.emitted.size(), 1u);
    const auto& [event, payload] = rig.events.emitted[0];
    EXPECT_EQ(event, "native-screenshot-captured");
    EXPECT_EQ(payload["width"], 60);
    EXPECT_EQ(payload["height"], 7);
    auto png = base::base64::decode(payload["data"][base::kBytesEnvelopeKey].get<std::string>());
    ASSERT_TRUE(png.ok());
    auto picture = test::read_png_strictly(*png);
    ASSERT_TRUE(picture.ok()) << picture.error();
    ASSERT_EQ(picture->image.width, 60u);
    ASSERT_EQ(picture->image.height, 7u);
    for (uint32_t y = 0; y < 7; ++y) {
        for (uint32_t x = 0; x < 60; ++x) {
            ASSERT_EQ(capture::testing::pixel_at(picture->image.rgba, 60, x, y),
                      capture::testing::desktop_colour(1890 + x, 500 + y))
                << x << ", " << y;
        }
    }
    EXPECT_EQ(rig.clipboard.pngs.size(), 1u);
    EXPECT_TRUE(rig.windows.windows["main"].visible);
    EXPECT_TRUE(rig.windows.windows["main"].focused);
}

TEST(CaptureRegionToApp, EachStepThatFailsStopsWhereItShould) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> arrange;
        RegionArgs region;
        std::string answer;
        std::vector<std::string> calls;
        size_t events;
        bool main_shown;
    };
    const RegionArgs ok{10, 10, 4, 4, false};
    const Case cases[] = {
        {"no height", [](Rig&) {}, {10, 10, 4, 0, false}, "Invalid region size", {}, 0, false},
        {"claimed already", [](Rig& r) { r.claim = false; }, ok, "null", {"claim"}, 0, false},
        {"the claim's lock",
         [](Rig& r) { r.claim_error = "Lock error: x"; },
         ok,
         "Lock error: x",
         {"claim"},
         0,
         false},
        {"the session end fails",
         [](Rig& r) { r.end_error = "Lock error: y"; },
         ok,
         "null",
         {"claim", "end", "capture"},
         1,
         true},
        // The screen copy and its fall-back, the monitor pictures, both fail.
        {"the capture fails",
         [](Rig& r) {
             r.platform.screen.copy_error = "gone";
             r.platform.windows.capture_error = "gone";
         },
         ok,
         "Failed to capture monitor left: gone",
         {"claim", "end", "capture"},
         0,
         false},
        {"the event cannot be sent",
         [](Rig& r) { r.events.fail_with = "closed"; },
         ok,
         "Failed to publish captured region: closed",
         {"claim", "end", "capture"},
         1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        c.arrange(rig);
        auto reply = capture_region_to_app(rig.deps(), c.region);
        EXPECT_EQ(reply.ok() ? *reply : reply.error(), c.answer);
        EXPECT_EQ(rig.calls, c.calls);
        EXPECT_EQ(rig.events.emitted.size(), c.events);
        EXPECT_EQ(rig.windows.windows["main"].visible, c.main_shown);
    }
    Rig rig;
    rig.end_error = "Lock error: y";
    (void)capture_region_to_app(rig.deps(), ok);
    EXPECT_THAT(rig.lines, ::testing::Contains("[capture/region-to-app] failed to close overlay "
                                               "windows before capture: Lock error: y"));
}

}  // namespace
}  // namespace tarn::app
