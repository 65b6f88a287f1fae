/*
 * Runs run_native_selector against a fake screen and a scripted window, and tests dimming and
 * cutting of pictures directly. The window factory in the Rig keeps the spec it was given, so a
 * test can compare the area, the picture and the first drawing after the call. The selection runs
 * on the test's own thread and returns when the script decides or runs out, since an empty script
 * reports the window closed.
 */
#include "element_detection/native_selector.h"

#include <gtest/gtest.h>

#include "element_detection/selector_picture.h"
#include "fake_platform.h"
#include "fake_selector.h"
#include "fakes/fake_clock.h"

namespace tarn::element_detection {
namespace {

using capture::testing::desktop_colour;
using capture::testing::Pixel;
using capture::testing::pixel_at;
using namespace testing;

struct Rig {
    Rig() : screen(clock) {
        // The bounds of both are x -1920 to 1920 and y 0 to 1200, so the virtual screen is 3840 x
        // 1200, with a strip under the shorter left monitor that no monitor shows.
        screen.monitor_list = {{"left", -1920, 0, 1920, 1080, false},
                               {"right", 0, 0, 1920, 1200, true}};
    }
    NativeSelectorDeps deps() {
        return {screen,
                [this](const platform::SelectorWindowSpec& spec)
                    -> Result<std::unique_ptr<platform::SelectorWindow>> {
                    // Taken at the moment of opening: 0 here would mean the selector could freeze
                    // its own window into the picture.
                    copies_when_opened = screen.copied.size();
                    area = spec.area;
                    picture = spec.picture;
                    first = spec.first;
                    if (refuse) return fail(*refuse);
                    return std::unique_ptr<platform::SelectorWindow>(
                        std::make_unique<FakeSelectorWindow>(inputs, record));
                },
                candidates, clock, [](const std::string&) {}};
    }

    base::FakeClock clock;
    capture::testing::FakeScreen screen;
    FakeCandidates candidates;
    std::deque<platform::SelectorInput> inputs;
    std::optional<std::string> refuse;
    std::shared_ptr<FakeSelectorWindow::Record> record =
        std::make_shared<FakeSelectorWindow::Record>();
    size_t copies_when_opened = 0;
    platform::ScreenRect area;
    platform::RgbaImage picture;
    platform::SelectorDrawing first;
    std::atomic<bool> stop{false};
};

uint8_t dimmed(uint8_t c) {
    // 135 is 255 - 120, the share of the picture that stays under the black. Adding 127 rounds to
    // the nearest: 128 gives 17280, and 17407 / 255 is 68 where plain division gives 67.
    return static_cast<uint8_t>((c * 135 + 127) / 255);
}

TEST(RunNativeSelector, FreezesTheWholeVirtualScreenBeforeItsWindowAndShowsItDimmed) {
    Rig rig;
    // Window input counts from the window's top-left corner, which is the desktop's (-1920, 0).
    // The press at 100 is therefore desktop x -1820, and the drag measures 200 x 150.
    rig.inputs = {pressed(100, 100), moved(300, 250), released(300, 250)};
    auto selection = run_native_selector(rig.deps(), rig.stop);
    ASSERT_TRUE(selection.ok()) << selection.error();

    const platform::ScreenRect virtual_screen{-1920, 0, 3840, 1200};
    ASSERT_EQ(rig.screen.copied, std::vector<platform::ScreenRect>{virtual_screen});
    EXPECT_EQ(rig.copies_when_opened, 1u) << "the picture is taken before the window opens";
    EXPECT_EQ(rig.area, virtual_screen);
    EXPECT_EQ(selection->virtual_screen, virtual_screen);
    // The window shows every pixel of the frozen screen dimmed, the selection keeps it as it was.
    ASSERT_EQ(rig.picture.width, 3840u);
    ASSERT_EQ(rig.picture.height, 1200u);
    // The first and the last pixel, and column 1919, which is desktop x -1, the last one left of
    // the primary monitor.
    for (const auto& [x, y] : {std::pair<uint32_t, uint32_t>{0, 0}, {1919, 5}, {3839, 1199}}) {
        const Pixel seen = desktop_colour(int64_t{x} - 1920, y);
        EXPECT_EQ(pixel_at(rig.picture.rgba, 3840, x, y),
                  (Pixel{dimmed(seen[0]), dimmed(seen[1]), dimmed(seen[2]), 255}));
        EXPECT_EQ(pixel_at(selection->frozen.rgba, 3840, x, y), seen);
    }
    ASSERT_TRUE(selection->chosen);
    EXPECT_EQ((platform::ScreenRect{selection->chosen->x, selection->chosen->y,
                                    selection->chosen->w, selection->chosen->h}),
              (platform::ScreenRect{-1820, 100, 200, 150}));
    EXPECT_TRUE(rig.record->dropped) << "the window is gone when the selection returns";
}

TEST(RunNativeSelector, OpensWithTheWindowUnderThePointerOutlined) {
    Rig rig;
    rig.screen.cursor = platform::ScreenPoint{-1000, 300};
    rig.candidates.windows = {window_candidate("Editor  800 x 600", -1500, 200, 800, 600)};
    auto selection = run_native_selector(rig.deps(), rig.stop);
    ASSERT_TRUE(selection.ok()) << selection.error();
    // The drawing is in window coordinates: -1500 + 1920 = 420. The label starts at the same x, 28
    // pixels above the outline.
    EXPECT_EQ(rig.first, (platform::SelectorDrawing{platform::SelectorRect{420, 200, 800, 600},
                                                    "Editor  800 x 600", 420, 172}));
    // Closed without a click or a drag: nothing is chosen.
    EXPECT_EQ(selection->chosen, std::nullopt);
}

TEST(RunNativeSelector, FailuresLeaveNothingOpen) {
    struct Case {
        const char* name;
        // 2147483000 + 1920 passes 2147483647, the largest 32-bit coordinate, so the right edge of
        // that monitor cannot be expressed.
        std::vector<platform::Monitor> monitors;
        std::optional<std::string> copy_error;
        std::optional<std::string> refuse;
        // A failed copy gets the prefix about freezing; the window's own refusal is passed on word
        // for word.
        const char* error;
    } cases[] = {
        {"no monitors", {}, {}, {}, "Invalid virtual screen bounds"},
        {"an empty monitor", {{"m", 0, 0, 0, 1080, true}}, {}, {}, "Invalid virtual screen bounds"},
        {"past 32-bit coordinates",
         {{"m", 2147483000, 0, 1920, 1080, true}},
         {},
         {},
         "Invalid virtual screen bounds"},
        {"the screen cannot be read",
         {{"m", 0, 0, 1920, 1080, true}},
         "XGetImage failed",
         {},
         "Failed to freeze the screen: XGetImage failed"},
        {"another program holds the keyboard",
         {{"m", 0, 0, 1920, 1080, true}},
         {},
         "Failed to grab the keyboard: another program holds it",
         "Failed to grab the keyboard: another program holds it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.screen.monitor_list = c.monitors;
        rig.screen.copy_error = c.copy_error;
        rig.refuse = c.refuse;
        auto selection = run_native_selector(rig.deps(), rig.stop);
        ASSERT_FALSE(selection.ok());
        EXPECT_EQ(selection.error(), c.error);
        EXPECT_FALSE(rig.record->dropped) << "no window was made";
    }
}

TEST(SelectorPicture, DimIsBlackAt120Of255) {
    const auto picture = capture::testing::picture(4, 1, [](uint32_t x, uint32_t) -> Pixel {
        // Both ends of the range and two values that show the rounding: 1 stays 1, though 135 /
        // 255 alone would give 0. The alpha of 200 must come through undimmed.
        const uint8_t values[] = {0, 1, 128, 255};
        return {values[x], values[x], values[x], 200};
    });
    const auto result = dim_picture(picture);
    const Pixel expected[] = {
        {0, 0, 0, 200}, {1, 1, 1, 200}, {68, 68, 68, 200}, {135, 135, 135, 200}};
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(pixel_at(result.rgba, 4, x, 0), expected[x]);
}

TEST(SelectorPicture, ACutIsWhatLiesInsideTheFrozenArea) {
    const platform::ScreenRect area{-100, -50, 300, 200};
    const auto frozen = capture::testing::picture(300, 200, [&](uint32_t x, uint32_t y) {
        return desktop_colour(int64_t{x} + area.x, int64_t{y} + area.y);
    });
    struct Case {
        const char* name;
        platform::ScreenRect rect;
        // Empty where nothing is left to cut and the call must fail. The area spans x -100 to 200
        // and y -50 to 150: 40 pixels from -120 leave 20, 40 from 190 leave 10, and a rectangle
        // starting at 200 is already outside.
        std::optional<platform::ScreenRect> cut;
    } cases[] = {
        {"inside", {-90, -40, 30, 20}, platform::ScreenRect{-90, -40, 30, 20}},
        {"over the top-left edge", {-120, -60, 40, 30}, platform::ScreenRect{-100, -50, 20, 20}},
        {"over the bottom-right edge", {190, 140, 40, 30}, platform::ScreenRect{190, 140, 10, 10}},
        {"outside", {200, 0, 10, 10}, std::nullopt},
        {"empty", {0, 0, 0, 10}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cropped = crop_picture(frozen, area, c.rect);
        if (!c.cut) {
            ASSERT_FALSE(cropped.ok());
            EXPECT_EQ(cropped.error(), "Invalid region size");
            continue;
        }
        ASSERT_TRUE(cropped.ok()) << cropped.error();
        ASSERT_EQ(cropped->width, c.cut->width);
        ASSERT_EQ(cropped->height, c.cut->height);
        // Right sizes alone would not show a wrong offset, so the pixels are compared with ones
        // made from desktop coordinates.
        const auto truth =
            capture::testing::picture(c.cut->width, c.cut->height, [&](uint32_t x, uint32_t y) {
                return desktop_colour(int64_t{x} + c.cut->x, int64_t{y} + c.cut->y);
            });
        EXPECT_TRUE(cropped->rgba == truth.rgba);
    }
}

}  // namespace
}  // namespace tarn::element_detection
