/*
 * Runs capture_region_to_app against fakes and checks the order of its steps, the picture it sends
 * and what each failure leaves behind. The path is claim, read the frozen pictures, end the
 * session, then compose from those pictures or, without them, capture the screen; the result goes
 * to the page as an event and the main window is shown. Every callback adds its name to a shared
 * list, which gives the order. Frozen and live pixels have different colours, so the picture
 * itself tells which source it came from.
 */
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

using Pixel = capture::testing::Pixel;

// Keeps each PNG it is given, so a test can count the copies; text is accepted and dropped.
class RecordingClipboard final : public host::Clipboard {
  public:
    Status write_text(const std::string&) override { return {}; }
    Status write_png(std::span<const uint8_t> png) override {
        pngs.emplace_back(png.begin(), png.end());
        return {};
    }
    std::vector<std::vector<uint8_t>> pngs;
};

// Holds the fakes and the result of each step. A step fails when its error is set and otherwise
// gives its normal value. The callbacks from deps point back into the rig, so it must outlive them
// and stay in place.
struct Rig {
    Rig() {
        // Two monitors side by side; the fake desktop's colour tells every screen point apart.
        platform.screen.monitor_list = {{"left", 0, 0, 1920, 1080, true},
                                        {"right", 1920, 0, 1920, 1080, false}};
        // The main window starts hidden, so finding it visible later proves that the run brought
        // it back.
        windows.windows["main"] = {false, false, false, false};
    }
    RegionToAppDeps deps() {
        return {[this]() -> Result<bool> {
                    // Each callback notes its name before it looks at its error, so a step that
                    // fails still appears in the list.
                    calls.push_back("claim");
                    // An error means the claim could not be made; a plain false means somebody
                    // else already holds it. The two lead to different answers.
                    if (claim_error) return fail(*claim_error);
                    return claim;
                },
                [this]() -> Result<std::vector<capture::FrozenMonitor>> {
                    calls.push_back("frozen");
                    if (frozen_error) return fail(*frozen_error);
                    return frozen;
                },
                [this]() -> Status {
                    calls.push_back("end");
                    if (end_error) return fail(*end_error);
                    return {};
                },
                [this](capture::RawCapture picture, bool copy_to_cb) {
                    // Composing and capturing go through the real CaptureCommands, so the PNG and
                    // the clipboard copy are made by the program's own code over the fake
                    // platform.
                    calls.push_back("compose");
                    return commands.region_png_of(std::move(picture), copy_to_cb);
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
    // Declared after the platform, windows, clipboard and sleeper it is built from, since members
    // are initialised in the order of declaration.
    CaptureCommands commands{
        {platform.context, windows, clipboard, sleeper, platform.clock, {}, {}, {}}};
    // The pictures the user selected on: the desktop's colours with red and blue swapped, so
    // they tell themselves apart from the screen as it is now.
    static Pixel frozen_colour(int64_t x, int64_t y) {
        // A live pixel of 10, 20, 30 becomes 30, 20, 10 here. Where red equals blue the two would
        // look alike, so a test needs a region with more than such pixels.
        const Pixel live = capture::testing::desktop_colour(x, y);
        return {live[2], live[1], live[0], 255};
    }
    static capture::FrozenMonitor frozen_monitor(int32_t x, uint32_t width) {
        auto picture = std::make_shared<platform::RgbaImage>();
        picture->width = width;
        picture->height = 1080;
        picture->rgba.resize(size_t{width} * 1080 * 4);
        for (uint32_t row = 0; row < 1080; ++row) {
            for (uint32_t column = 0; column < width; ++column) {
                // The colour is asked for in screen coordinates: column 5 of the right monitor is
                // screen x 1925.
                const Pixel p = frozen_colour(int64_t{x} + column, row);
                // Four bytes a pixel, rows without padding: row 1, column 2 at width 1920 starts
                // at (1920 + 2) * 4 = 7688.
                std::copy(p.begin(), p.end(),
                          picture->rgba.begin() + (size_t{row} * width + column) * 4);
            }
        }
        return {{x, 0, width, 1080}, picture};
    }
    std::vector<capture::FrozenMonitor> frozen = {frozen_monitor(0, 1920),
                                                  frozen_monitor(1920, 1920)};
    std::optional<std::string> frozen_error;
    bool claim = true;
    std::optional<std::string> claim_error;
    std::optional<std::string> end_error;
    std::vector<std::string> calls;
    std::vector<std::string> lines;
};

// The picture a payload of the region carries, read strictly; compared pixel by pixel.
void expect_region_picture(const base::Json& payload, const RegionArgs& region,
                           const std::function<Pixel(int64_t, int64_t)>& colour) {
    EXPECT_EQ(payload["width"], region.width);
    EXPECT_EQ(payload["height"], region.height);
    auto png = base::base64::decode(payload["data"][base::kBytesEnvelopeKey].get<std::string>());
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_TRUE(png.ok());
    auto picture = test::read_png_strictly(*png);
    ASSERT_TRUE(picture.ok()) << picture.error();
    ASSERT_EQ(picture->image.width, region.width);
    ASSERT_EQ(picture->image.height, region.height);
    for (uint32_t y = 0; y < region.height; ++y) {
        for (uint32_t x = 0; x < region.width; ++x) {
            // The picture counts from its own corner and the colour from the screen's. For a
            // region starting at 1890, picture column 30 is screen x 1920, the first column of the
            // right monitor. ASSERT stops at the first wrong pixel instead of reporting them all.
            ASSERT_EQ(capture::testing::pixel_at(picture->image.rgba, region.width, x, y),
                      colour(region.x + x, region.y + y))
                << x << ", " << y;
        }
    }
}

TEST(CaptureRegionToApp, ARegionAcrossMonitorsIsComposedFromThePicturesItWasSelectedOn) {
    Rig rig;
    // 1890 … 1949 spans the seam between the monitors.
    const RegionArgs region{1890, 500, 60, 7, true};
    auto reply = capture_region_to_app(rig.deps(), region);
    ASSERT_TRUE(reply.ok()) << reply.error();
    // The reply carries no picture; that travels in the event alone.
    EXPECT_EQ(*reply, "null");
    // The pictures are read while the session still holds them; the screen is not asked.
    EXPECT_EQ(rig.calls, (std::vector<std::string>{"claim", "frozen", "end", "compose"}));
    // Composing from pictures already in memory needs no wait for the overlays to leave the
    // screen.
    EXPECT_TRUE(rig.sleeper.sleeps.empty());
    ASSERT_EQ(rig.events.emitted.size(), 1u);
    const auto& [event, payload] = rig.events.emitted[0];
    EXPECT_EQ(event, "native-screenshot-captured");
    expect_region_picture(payload, region, Rig::frozen_colour);
    // The region's last field asks for the clipboard copy, and exactly one is made.
    EXPECT_EQ(rig.clipboard.pngs.size(), 1u);
    EXPECT_TRUE(rig.windows.windows["main"].visible);
    EXPECT_TRUE(rig.windows.windows["main"].focused);
}

TEST(CaptureRegionToApp, WithoutFrozenPicturesTheScreenIsCapturedOnceTheOverlaysAreGone) {
    Rig rig;
    // Failing to get the frozen pictures does not end the run; it only switches the source to the
    // live screen.
    rig.frozen_error = "No selection session is open";
    const RegionArgs region{1890, 500, 60, 7, true};
    auto reply = capture_region_to_app(rig.deps(), region);
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(rig.calls, (std::vector<std::string>{"claim", "frozen", "end", "capture"}));
    // The live road waits 220 ms, since an overlay still on the screen would end up in the
    // picture.
    EXPECT_EQ(rig.sleeper.sleeps,
              (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(220)}));
    ASSERT_EQ(rig.events.emitted.size(), 1u);
    // Compared with the unswapped colours, so a picture composed from the frozen monitors would
    // fail here.
    expect_region_picture(rig.events.emitted[0].second, region, [](int64_t x, int64_t y) {
        return capture::testing::desktop_colour(x, y);
    });
    EXPECT_THAT(rig.lines, ::testing::Contains("[capture/region-to-app] no frozen pictures, "
                                               "capturing the screen: No selection session is "
                                               "open"));
}

TEST(CaptureRegionToApp, EachStepThatFailsStopsWhereItShould) {
    struct Case {
        const char* name;
        // Changes a fresh rig before the run, so a row states only what differs from the good
        // case.
        std::function<void(Rig&)> arrange;
        RegionArgs region;
        std::string answer;
        std::vector<std::string> calls;
        size_t events;
        bool main_shown;
    };
    const RegionArgs ok{10, 10, 4, 4, false};
    // A bad size is refused before the claim, so no step runs. A region claimed already answers
    // "null" like a success, but sends nothing and leaves the window alone. A session that fails
    // to end does not stop the capture.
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
         {"claim", "frozen", "end", "compose"},
         1,
         true},
        // Once the session has ended every outcome brings the main window back: the overlays
        // are gone, and nothing else of the program would be on the screen.
        {"the region lies on no frozen picture",
         [](Rig&) {},
         {4000, 10, 4, 4, false},
         "Region lies outside all monitor bounds",
         {"claim", "frozen", "end"},
         0,
         true},
        // No frozen pictures; the screen copy and its fall-back, the monitor pictures, both fail.
        {"the capture fails",
         [](Rig& r) {
             // The region at 10, 10 lies on the left monitor, which is why the expected error
             // names that one.
             r.frozen_error = "gone";
             r.platform.screen.copy_error = "gone";
             r.platform.windows.capture_error = "gone";
         },
         ok,
         "Failed to capture monitor left: gone",
         {"claim", "frozen", "end", "capture"},
         0,
         true},
        {"the event cannot be sent",
         [](Rig& r) { r.events.fail_with = "closed"; },
         ok,
         "Failed to publish captured region: closed",
         {"claim", "frozen", "end", "compose"},
         1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        c.arrange(rig);
        auto reply = capture_region_to_app(rig.deps(), c.region);
        // Success and failure are folded into one string, so "null" stands for a good reply and
        // other texts for errors.
        EXPECT_EQ(reply.ok() ? *reply : reply.error(), c.answer);
        EXPECT_EQ(rig.calls, c.calls);
        // Counts attempts: the fake records an event even when sending it fails, so that row
        // expects one.
        EXPECT_EQ(rig.events.emitted.size(), c.events);
        EXPECT_EQ(rig.windows.windows["main"].visible, c.main_shown);
    }
    // The table does not look at the log, so the failed session end is run once more to check that
    // it is reported although the reply is a success.
    Rig rig;
    rig.end_error = "Lock error: y";
    (void)capture_region_to_app(rig.deps(), ok);
    EXPECT_THAT(rig.lines, ::testing::Contains("[capture/region-to-app] failed to close overlay "
                                               "windows before capture: Lock error: y"));
}

}  // namespace
}  // namespace tarn::app
