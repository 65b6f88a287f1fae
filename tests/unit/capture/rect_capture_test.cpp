/*
 * Checks how a desktop rectangle becomes a picture by two routes, and how the triangle filter
 * weighs pixels when resizing. capture_rect first asks the screen for a native copy; when that
 * fails it logs the reason, lists the monitors, captures the ones the rectangle touches and draws
 * their parts into a transparent canvas. Tests force the second route by setting copy_error on the
 * fake platform, then check pixels, error texts and log lines. Simulated costs set on the fake
 * reappear as the milliseconds in those lines.
 */
#include "capture/rect_capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "capture/native_capture.h"
#include "capture/triangle_resize.h"
#include "fake_platform.h"

namespace tarn::capture {
namespace {

using namespace std::chrono_literals;
using testing::desktop_colour;
using ::testing::ElementsAre;
using testing::Pixel;
using testing::pixel_at;

constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};
constexpr Pixel kTransparent{0, 0, 0, 0};

// GoogleTest builds a new fixture for each test, so recorded lines, call counts and planted errors
// start afresh.
class RectCaptureTest : public ::testing::Test {
  protected:
    testing::FakeCapturePlatform fake;
};

TEST_F(RectCaptureTest, NativeCopyIsTheCaptureAndWritesOnlyItsTimingLine) {
    fake.screen.copy_cost = 7ms;
    auto captured = capture_rect(fake.context, {-1920, -3, 4, 2});

    ASSERT_TRUE(captured) << captured.error();
    EXPECT_EQ(captured->width, 4u);
    EXPECT_EQ(captured->height, 2u);
    EXPECT_FALSE(captured->pages);
    // Picture pixel (3, 1) lies at desktop (-1920 + 3, -3 + 1) = (-1917, -2), so a negative origin
    // must not be clamped or shifted.
    EXPECT_EQ(pixel_at(*captured, 3, 1), desktop_colour(-1917, -2));
    EXPECT_THAT(fake.lines,
                ElementsAre("[capture/windows/native-region/raw] origin=(-1920, -3) size=4x2 "
                            "total=7ms"));
    EXPECT_EQ(fake.screen.monitor_calls, 0);
    EXPECT_TRUE(fake.windows.captured_monitors.empty());
}

TEST_F(RectCaptureTest, NativeFailuresAreTextsWithoutALine) {
    fake.screen.copy_error = "XGetImage failed: BadMatch";
    auto failed = native_capture_rect(fake.context, {0, 0, 10, 10});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "XGetImage failed: BadMatch");

    // A platform answer of another size than asked must not become a capture.
    struct ShortScreen final : platform::Screen {
        // The answer claims 2x2, which needs 2 * 2 * 4 = 16 bytes, but carries 12. Matching width
        // and height alone are not enough for it to be accepted.
        Result<platform::RgbaImage> copy_rect(const platform::ScreenRect&) override {
            return platform::RgbaImage{std::vector<uint8_t>(12), 2, 2};
        }
        Result<std::vector<platform::Monitor>> monitors() override { return fail("unused"); }
        Result<platform::ScreenPoint> cursor_position() override { return fail("unused"); }
    } short_screen;
    // Only the screen is swapped; write_line is still the fixture's, so the empty fake.lines below
    // covers both failures.
    CaptureContext context{short_screen, fake.windows, fake.clock, fake.context.write_line};
    auto malformed = native_capture_rect(context, {0, 0, 2, 2});
    ASSERT_FALSE(malformed);
    EXPECT_EQ(malformed.error(), "Failed to build RGBA image from native capture");
    EXPECT_TRUE(fake.lines.empty());
}

TEST_F(RectCaptureTest, FallbackCutsTheRectangleOutOfOneMonitor) {
    fake.screen.copy_error = "no copy";
    fake.screen.monitor_list = {{"LEFT", -100, 0, 100, 100, false}, {"MAIN", 0, 0, 200, 100, true}};
    fake.windows.capture_cost = 3ms;
    fake.windows.monitor_pictures["MAIN"] =
        testing::picture(200, 100, [](uint32_t x, uint32_t y) { return desktop_colour(x, y); });

    auto captured = capture_rect(fake.context, {10, 20, 30, 40});

    ASSERT_TRUE(captured) << captured.error();
    EXPECT_EQ(captured->width, 30u);
    EXPECT_EQ(captured->height, 40u);
    EXPECT_FALSE(captured->pages);
    EXPECT_EQ(pixel_at(*captured, 0, 0), desktop_colour(10, 20));
    EXPECT_EQ(pixel_at(*captured, 29, 39), desktop_colour(39, 59));
    // LEFT ends at x = 0 and the rectangle starts at x = 10, so LEFT must not be captured at all.
    EXPECT_THAT(fake.windows.captured_monitors, ElementsAre("MAIN"));
    EXPECT_THAT(
        fake.lines,
        ElementsAre(
            "[capture/windows/native] falling back to the screen-capture library for region "
            "capture: no copy",
            "[capture/region/raw] origin=(10, 20) size=30x40 monitors_touched=1 total=3ms "
            "details=[MAIN capture=3ms crop_scale=0ms src=(10, 20) 30x40 dst=(10, 20) 30x40]"));
}

// The rectangle spans x -10 to 10 and y -20 to 20. LEFT supplies its left half, read from (-10 +
// 100, -20 + 50) = (90, 30) in LEFT's own picture. MAIN begins at y = 0, so it fills just the
// lower right 10x20 part and the 20 rows above that stay transparent.
TEST_F(RectCaptureTest, FallbackAcrossANegativeOriginMonitorDrawsBothParts) {
    fake.screen.copy_error = "no copy";
    fake.screen.monitor_list = {{"LEFT", -100, -50, 100, 100, false},
                                {"MAIN", 0, 0, 200, 100, true}};
    const Pixel left = testing::FakeWindowSystem::monitor_colour("LEFT");
    const Pixel main = testing::FakeWindowSystem::monitor_colour("MAIN");

    auto captured = capture_rect(fake.context, {-10, -20, 20, 40});

    ASSERT_TRUE(captured) << captured.error();
    EXPECT_EQ(pixel_at(*captured, 9, 0), left);
    EXPECT_EQ(pixel_at(*captured, 10, 0), kTransparent);  // above MAIN, right of LEFT
    EXPECT_EQ(pixel_at(*captured, 15, 25), main);
    EXPECT_EQ(pixel_at(*captured, 5, 35), left);
    ASSERT_EQ(fake.lines.size(), 2u);
    EXPECT_THAT(
        fake.lines[1],
        ::testing::HasSubstr("monitors_touched=2 total=0ms details=[LEFT capture=0ms "
                             "crop_scale=0ms src=(90, 30) 10x40 dst=(-10, -20) 10x40; MAIN "
                             "capture=0ms crop_scale=0ms src=(0, 0) 10x20 dst=(0, 0) 10x20]"));
}

// A ends at desktop x = 100 and B begins at 200. With the rectangle starting at 50, output columns
// 0 to 49 come from A, 50 to 149 are the gap and 150 to 199 come from B; the checks sit on those
// borders.
TEST_F(RectCaptureTest, FallbackLeavesTheGapBetweenMonitorsTransparent) {
    fake.screen.copy_error = "no copy";
    fake.screen.monitor_list = {{"A", 0, 0, 100, 50, true}, {"B", 200, 0, 100, 50, false}};

    auto captured = capture_rect(fake.context, {50, 0, 200, 50});

    ASSERT_TRUE(captured) << captured.error();
    EXPECT_EQ(pixel_at(*captured, 49, 10), testing::FakeWindowSystem::monitor_colour("A"));
    EXPECT_EQ(pixel_at(*captured, 50, 10), kTransparent);
    EXPECT_EQ(pixel_at(*captured, 149, 49), kTransparent);
    EXPECT_EQ(pixel_at(*captured, 150, 10), testing::FakeWindowSystem::monitor_colour("B"));
    EXPECT_THAT(fake.lines.back(), ::testing::HasSubstr("monitors_touched=2"));
}

// The picture has two pixels per desktop unit, so the rectangle at (25, 25) sized 50x50 reads
// source (50, 50) sized 100x100. Within that cut, output column 24 is centred at 49 and the filter
// reaches 2 source pixels each way. Columns 47 to 50 weigh 0.25, 0.75, 0.75 and 0.25, and only the
// last is blue: 0.25 / 2 = 1/8, giving red 223 and blue 32.
TEST_F(RectCaptureTest, FallbackScalesALargerMonitorPictureDownToTheRectangle) {
    // A picture at twice the listed size, one colour per quadrant.
    const Pixel top_left = kRed;
    const Pixel top_right = kBlue;
    const Pixel bottom_left{0, 255, 0, 255};
    const Pixel bottom_right{255, 255, 255, 255};
    fake.screen.copy_error = "no copy";
    fake.screen.monitor_list = {{"HIDPI", 0, 0, 100, 100, true}};
    fake.windows.monitor_pictures["HIDPI"] =
        testing::picture(200, 200, [&](uint32_t x, uint32_t y) {
            if (y < 100) return x < 100 ? top_left : top_right;
            return x < 100 ? bottom_left : bottom_right;
        });

    auto captured = capture_rect(fake.context, {25, 25, 50, 50});

    ASSERT_TRUE(captured) << captured.error();
    EXPECT_EQ(captured->width, 50u);
    EXPECT_EQ(pixel_at(*captured, 12, 12), top_left);
    EXPECT_EQ(pixel_at(*captured, 37, 12), top_right);
    EXPECT_EQ(pixel_at(*captured, 12, 37), bottom_left);
    EXPECT_EQ(pixel_at(*captured, 37, 37), bottom_right);
    // Next to the seam the filter mixes 7/8 of this side with 1/8 of the other.
    EXPECT_EQ(pixel_at(*captured, 24, 0), (Pixel{223, 0, 32, 255}));
    EXPECT_THAT(fake.lines.back(), ::testing::HasSubstr("src=(50, 50) 100x100 dst=(25, 25) 50x50"));
}

// The picture has half the listed width and full height, so x scales by 0.5 and y by 1: the source
// is 50x100 and is stretched to 100x100. The colour change at source 25 lands at output 50, far
// from both sampled columns.
TEST_F(RectCaptureTest, FallbackStretchesASmallerMonitorPictureCutAtItsEdge) {
    fake.screen.copy_error = "no copy";
    fake.screen.monitor_list = {{"HALF", 0, 0, 100, 100, true}};
    fake.windows.monitor_pictures["HALF"] =
        testing::picture(50, 100, [&](uint32_t x, uint32_t) { return x < 25 ? kRed : kBlue; });

    auto captured = capture_rect(fake.context, {0, 0, 100, 100});

    ASSERT_TRUE(captured) << captured.error();
    EXPECT_EQ(captured->width, 100u);
    EXPECT_EQ(pixel_at(*captured, 10, 50), kRed);
    EXPECT_EQ(pixel_at(*captured, 90, 50), kBlue);
    EXPECT_THAT(fake.lines.back(), ::testing::HasSubstr("src=(0, 0) 50x100 dst=(0, 0) 100x100"));
}

TEST_F(RectCaptureTest, FallbackFailuresNameTheirCause) {
    struct Case {
        // Adjusts a platform that already has a failing native copy and one 100x100 monitor, so it
        // has to run after those defaults are set.
        std::function<void(testing::FakeCapturePlatform&)> arrange;
        platform::ScreenRect rect;
        std::string error;
    };
    const std::vector<Case> cases = {
        {[](auto& f) { f.screen.list_monitors = [](int) { return fail("no randr"); }; },
         {0, 0, 10, 10},
         "Failed to get monitors: no randr"},
        {[](auto& f) { f.screen.monitor_list.clear(); }, {0, 0, 10, 10}, "No monitors found"},
        {[](auto& f) { f.windows.capture_error = "gone"; },
         {0, 0, 10, 10},
         "Failed to capture monitor MAIN: gone"},
        {[](auto&) {}, {500, 500, 10, 10}, "Region lies outside all monitor bounds"},
        {[](auto& f) {
             f.windows.monitor_pictures["MAIN"] = platform::RgbaImage{{1, 2, 3}, 5, 5};
         },
         {0, 0, 10, 10},
         "Failed to capture monitor MAIN: the picture is empty or its pixels do not match its "
         "size"},
        {[](auto&) {}, {0, 0, 0, 10}, "Invalid region size"},
        {[](auto&) {}, {0, 0, 70000, 70000}, "Capture area 70000x70000 is too large"},
    };
    for (const Case& c : cases) {
        // A new platform per case keeps planted errors and log lines from leaking into the next
        // one.
        testing::FakeCapturePlatform f;
        f.screen.copy_error = "no copy";
        f.screen.monitor_list = {{"MAIN", 0, 0, 100, 100, true}};
        c.arrange(f);
        auto result = capture_rect(f.context, c.rect);
        ASSERT_FALSE(result) << c.error;
        EXPECT_EQ(result.error(), c.error);
        // The region line is written only for a capture that succeeded.
        for (const auto& line : f.lines)
            EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("[capture/region/raw]")));
    }
}

// The listed size is 100x50 but the picture is 200x100, and the picture's size wins: no scaling is
// done when a whole monitor is captured.
TEST_F(RectCaptureTest, FallbackMonitorCaptureKeepsThePictureSize) {
    fake.windows.capture_cost = 3ms;
    fake.windows.monitor_pictures["DP-1"] = testing::solid(200, 100, kRed);

    auto captured = fallback_capture_monitor(fake.context, {"DP-1", 0, 0, 100, 50, true});

    ASSERT_TRUE(captured) << captured.error();
    EXPECT_EQ(captured->width, 200u);
    EXPECT_EQ(captured->height, 100u);
    EXPECT_FALSE(captured->pages);
    EXPECT_THAT(fake.lines,
                ElementsAre("[capture/monitor/raw] monitor='DP-1' capture=3ms total=3ms "
                            "size=200x100"));

    fake.windows.capture_error = "gone";
    auto failed = fallback_capture_monitor(fake.context, {"DP-1", 0, 0, 100, 50, true});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Failed to capture monitor: gone");
}

// One line of pixels, lying or standing. The value goes into alpha as well, so the filter's
// treatment of the fourth channel can be checked with the same numbers.
platform::RgbaImage grey_row(std::vector<uint8_t> values, bool vertical) {
    const auto n = static_cast<uint32_t>(values.size());
    return testing::picture(vertical ? 1 : n, vertical ? n : 1, [&](uint32_t x, uint32_t y) {
        const uint8_t v = values[vertical ? y : x];
        return Pixel{v, v, v, v};
    });
}

std::vector<uint8_t> first_channel(const platform::RgbaImage& image) {
    std::vector<uint8_t> values;
    for (size_t i = 0; i < image.rgba.size(); i += 4) values.push_back(image.rgba[i]);
    return values;
}

// Positions are pixel centres. When shrinking 4 to 2 the triangle reaches 2 source pixels, so
// target 1, centred at 3, weighs 100, 200 and 255 by 0.25, 0.75 and 0.75: 366.25 / 1.75 = 209.3,
// stored as 209. When enlarging 2 to 4 the reach stays 1: target 1 is centred at 0.75 and gets
// 0.75 * 0 + 0.25 * 200 = 50. Dividing by the weight sum keeps the ends at 0 and 200, and an equal
// size returns the source.
TEST(TriangleResize, WeightsFollowTheTriangleWidenedByTheReduction) {
    struct Case {
        std::vector<uint8_t> source;
        uint32_t target;
        std::vector<uint8_t> expected;
    };
    const std::vector<Case> cases = {
        {{0, 100, 200, 255}, 2, {71, 209}},  // (100*.75 + 200*.25) / 1.75, ...
        {{0, 200}, 4, {0, 50, 150, 200}},
        {{10, 20, 30}, 3, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        for (bool vertical : {false, true}) {
            const auto source = grey_row(c.source, vertical);
            const auto resized =
                resize_triangle(source, vertical ? 1 : c.target, vertical ? c.target : 1);
            EXPECT_EQ(first_channel(resized), c.expected) << (vertical ? "vertical" : "horizontal");
            EXPECT_EQ(resized.rgba[3], c.expected[0]) << "alpha is filtered like the colours";
        }
    }
}

}  // namespace
}  // namespace tarn::capture
