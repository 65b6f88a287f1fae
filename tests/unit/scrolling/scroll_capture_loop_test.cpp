#include "scrolling/scroll_capture_loop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/format.h"
#include "base/png_codec.h"
#include "base/strict_png.h"
#include "fake_scroll_log.h"
#include "fake_scrolling_desktop.h"
#include "fakes/fake_clock.h"
#include "scrolling/scroll_frame_capture.h"
#include "scrolling/scrolling_capture_command.h"

namespace tarn::scrolling {
namespace {

using std::chrono::milliseconds;
using testing::FakeScrollingDesktop;
using testing::FakeScrollLog;
using ::testing::HasSubstr;

// A window of 800 x 600 at (100, 50) onto a page of 800 x 2200: each pass scrolls 400 rows, so
// the coarse overlap candidates meet the true overlap of 200 rows exactly.
struct Rig {
    explicit Rig(uint32_t page_height = 2200, platform::ScreenRect window = {100, 50, 800, 600})
        : page(testing::document_picture(window.width, page_height)), desktop(page, window) {}

    ScrollCaptureDeps deps() { return {desktop.input_factory(), desktop, sleeper, log}; }

    Result<ScrollCaptureResult> run(int32_t x = 100, int32_t y = 50, uint32_t w = 800,
                                    uint32_t h = 600, uint32_t max_frames = 50) {
        auto d = deps();
        return start_scroll_capture(scrolling_capture_config(), x, y, w, h, max_frames, d);
    }

    Frame page;
    FakeScrollingDesktop desktop;
    base::FakeSleeper sleeper;
    FakeScrollLog log;
};

Frame decode(const std::vector<uint8_t>& png) {
    auto decoded = test::read_png_strictly(png);
    EXPECT_TRUE(decoded.ok()) << decoded.error();
    return decoded ? decoded->image : Frame{};
}

TEST(ScrollCaptureLoop, RefusedRectanglesSendNoInput) {
    struct Case {
        uint32_t width, height;
        const char* error;
    } cases[] = {
        {0, 20000, "Invalid window dimensions: width and height must be greater than 0"},
        {800, 0, "Invalid window dimensions: width and height must be greater than 0"},
        {10001, 600, "Invalid window dimensions: too large"},
        {800, 10001, "Invalid window dimensions: too large"},
        // Passes the checks and gets as far as opening the input.
        {10000, 10000, "Failed to initialize input simulation: no input here"},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.desktop.fail_input = "open";
        auto result = rig.run(100, 50, c.width, c.height);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.error) << c.width << "x" << c.height;
        EXPECT_TRUE(rig.desktop.inputs.empty());
    }
}

TEST(ScrollCaptureLoop, StitchesTheWholePageAndStopsWhenItNoLongerMoves) {
    Rig rig;
    auto result = rig.run();
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(rig.desktop.scrolled(), 1600u) << "scrolled to the page's end";

    const Frame picture = decode(result->png);
    EXPECT_EQ(result->width, 800u);
    EXPECT_EQ(result->height, 2200u);
    ASSERT_EQ(picture.height, 2200u);
    EXPECT_TRUE(picture.rgba == rig.page.rgba) << "the stitched picture is the page itself";
    // Four passes of 400 rows fill 2200 rows; the fifth pass finds the page at its end (skipped),
    // the sixth ends the capture.
    EXPECT_EQ(result->frames, 5u);

    // Focus click at (x + w/2, y + h/3), then each pass points there again and presses Down
    // ten times (420 px wanted at 40 px a step).
    ASSERT_GE(rig.desktop.inputs.size(), 3u);
    EXPECT_EQ(rig.desktop.inputs[0], "move 500,250");
    EXPECT_EQ(rig.desktop.inputs[1], "press left");
    EXPECT_EQ(rig.desktop.inputs[2], "release left");
    EXPECT_EQ(rig.desktop.inputs[3], "move 500,250");
    EXPECT_EQ(
        std::count(rig.desktop.inputs.begin(), rig.desktop.inputs.begin() + 24, "release down"),
        10);

    const std::vector<milliseconds> first_waits(rig.sleeper.sleeps.begin(),
                                                rig.sleeper.sleeps.begin() + 3);
    EXPECT_EQ(first_waits,
              (std::vector<milliseconds>{milliseconds(60), milliseconds(180), milliseconds(40)}));
    EXPECT_EQ(
        std::count(rig.sleeper.sleeps.begin(), rig.sleeper.sleeps.begin() + 14, milliseconds(8)),
        10);

    ASSERT_FALSE(rig.log.lines.empty());
    EXPECT_EQ(
        rig.log.lines.front(),
        "[capture/scrolling/config] viewport=800x600 target_scroll=420px input_mode=DownArrow "
        "input_steps=10 right_trim=0 fallback_overlap=30%");
    EXPECT_THAT(
        rig.log.lines,
        ::testing::Contains("[capture/scrolling/frame 1] target_scroll=420px input_mode=DownArrow "
                            "input_steps=10 trim=0"));
    EXPECT_THAT(rig.log.lines.back(),
                HasSubstr("[capture/scrolling] frames=5 size=800x2200 png_bytes="));
}

TEST(ScrollCaptureLoop, UnderTheDebugSwitchItExplainsEveryFrame) {
    Rig rig;
    rig.log = FakeScrollLog(true);
    ASSERT_TRUE(rig.run().ok());
    const auto& debug = rig.log.debug_lines;
    ASSERT_FALSE(debug.empty());
    EXPECT_EQ(debug.front(), "start_scroll_capture: x=100, y=50, width=800, height=600");
    EXPECT_THAT(debug, ::testing::Contains("Captured first frame: 800x600 (requested 800x600)"));
    EXPECT_THAT(debug, ::testing::Contains("\n--- Frame 6 ---"));
    ASSERT_FALSE(rig.log.records.empty());
    EXPECT_EQ(rig.log.records.front(),
              "capture_start x=100 y=50 width=800 height=600 actual_width=800 actual_height=600");
    // Every pass's frame is saved, the skipped one and the one that ends the capture too.
    for (const char* name : {"scroll_frame_00", "scroll_frame_04", "scroll_frame_05", "scroll_frame_06"}) {
        EXPECT_EQ(rig.log.images.count(name), 1u) << name;
    }
    EXPECT_EQ(rig.log.images.count("scroll_analysis_curr_05"), 0u) << "a skipped frame is not analysed";
}

TEST(ScrollCaptureLoop, ATargetThatNeverMovesGivesTheFirstFrameAfterTwoPasses) {
    Rig rig(600);  // the page is no taller than the window
    auto result = rig.run();
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->frames, 1u);
    EXPECT_EQ(result->height, 600u);
    const auto frame_lines =
        std::count_if(rig.log.lines.begin(), rig.log.lines.end(), [](const std::string& line) {
            return line.rfind("[capture/scrolling/frame ", 0) == 0 &&
                   line.find("target_scroll=") != std::string::npos;
        });
    EXPECT_EQ(frame_lines, 2);
}

TEST(ScrollCaptureLoop, TheFrameLimitEndsAPageThatKeepsScrolling) {
    Rig rig(20000);
    auto result = rig.run(100, 50, 800, 600, 4);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->frames, 4u);
    EXPECT_EQ(result->height, 600u + 3 * 400u);
}

TEST(ScrollCaptureLoop, EachRefusedInputAndAFailedFrameEndTheCaptureWithTheirText) {
    struct Case {
        std::string refused;
        const char* error;
    } cases[] = {
        {"move", "Failed to move mouse: refused by the test"},
        {"press left", "Failed to press mouse: refused by the test"},
        {"release left", "Failed to release mouse: refused by the test"},
        {"press down", "Failed to press arrow down: refused by the test"},
        {"release down", "Failed to release arrow down: refused by the test"},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.desktop.fail_input = c.refused;
        auto result = rig.run();
        ASSERT_FALSE(result.ok()) << c.refused;
        EXPECT_EQ(result.error(), c.error);
    }

    Rig rig;
    rig.desktop.fail_capture_from = 3;
    auto result = rig.run();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Failed to capture monitor: the screen went away");
}

TEST(ScrollCaptureLoop, AScrollBarStripFoundOnTheFirstFrameIsLeftOutOfEveryFrame) {
    Rig rig;
    rig.desktop.scroll_bar_width = 12;
    auto result = rig.run();
    ASSERT_TRUE(result.ok()) << result.error();
    const std::string& config_line = rig.log.lines.front();
    const size_t at = config_line.find("right_trim=");
    ASSERT_NE(at, std::string::npos);
    const uint32_t trim = static_cast<uint32_t>(std::stoul(config_line.substr(at + 11)));
    EXPECT_GE(trim, 12u);
    EXPECT_LE(trim, 16u);
    EXPECT_THAT(config_line, HasSubstr(fmt::format("viewport={}x600", 800 - trim)));
    ASSERT_EQ(result->width, 800 - trim);
    ASSERT_EQ(result->height, 2200u);
    // Row for row the page's left columns: the bar and nothing else was cut from every frame.
    const Frame picture = decode(result->png);
    size_t differing_rows = 0;
    for (uint32_t y = 0; y < picture.height; ++y) {
        differing_rows += !std::equal(picture.rgba.begin() + size_t{y} * picture.width * 4,
                                      picture.rgba.begin() + size_t{y + 1} * picture.width * 4,
                                      rig.page.rgba.begin() + size_t{y} * 800 * 4);
    }
    EXPECT_EQ(differing_rows, 0u);
}

TEST(ScrollCaptureLoop, TheWheelScrollsWhenAskedFor) {
    Rig rig;
    ScrollCaptureConfig config = scrolling_capture_config();
    config.use_wheel = true;
    auto deps = rig.deps();
    auto result = start_scroll_capture(config, 100, 50, 800, 600, 50, deps);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->height, 2200u);
    EXPECT_EQ(std::count(rig.desktop.inputs.begin(), rig.desktop.inputs.end(), "press down"), 0);
    EXPECT_GT(std::count(rig.desktop.inputs.begin(), rig.desktop.inputs.end(), "wheel"), 0);
    EXPECT_THAT(rig.log.lines.front(), HasSubstr("input_mode=Wheel"));

    Rig refusing;
    refusing.desktop.fail_input = "wheel";
    auto refused_deps = refusing.deps();
    auto refused = start_scroll_capture(config, 100, 50, 800, 600, 50, refused_deps);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Failed to scroll target app: refused by the test");
}

// Frames come from the monitor that shows most of the rectangle, cut at its picture's edges.
TEST(ScrollFrameCapture, ChoosesTheMonitorAndCropsOrRefusesByTheRules) {
    struct Case {
        const char* name;
        std::vector<platform::Monitor> monitors;
        platform::ScreenRect rect;
        std::optional<platform::ScreenRect> copied_monitor;
        uint32_t width, height;
        const char* error;
    };
    const platform::Monitor left{"left", 0, 0, 1000, 800, true};
    const platform::Monitor right{"right", 1000, 0, 1000, 800, false};
    const Case cases[] = {
        {"larger share wins",
         {left, right},
         {400, 0, 1000, 400},
         platform::ScreenRect{0, 0, 1000, 800},
         600,
         400,
         ""},
        {"equal shares: the later",
         {left, right},
         {500, 0, 1000, 400},
         platform::ScreenRect{1000, 0, 1000, 800},
         0,
         0,
         "Capture region too far outside monitor bounds: rel_x=-500"},
        {"an edge alone does not count",
         {left},
         {1000, 0, 100, 100},
         std::nullopt,
         0,
         0,
         "Region doesn't overlap with any monitor"},
        {"19 px left is clamped",
         {right},
         {981, 10, 200, 100},
         platform::ScreenRect{1000, 0, 1000, 800},
         200,
         100,
         ""},
        {"20 px left is refused",
         {right},
         {980, 10, 200, 100},
         platform::ScreenRect{1000, 0, 1000, 800},
         0,
         0,
         "Capture region too far outside monitor bounds: rel_x=-20"},
        {"x settled before y",
         {right},
         {900, -50, 200, 100},
         platform::ScreenRect{1000, 0, 1000, 800},
         0,
         0,
         "Capture region too far outside monitor bounds: rel_x=-100"},
        {"20 px above is refused",
         {left},
         {10, -20, 100, 100},
         platform::ScreenRect{0, 0, 1000, 800},
         0,
         0,
         "Capture region too far outside monitor bounds: rel_y=-20"},
        {"past the right and bottom edges",
         {left},
         {950, 700, 100, 300},
         platform::ScreenRect{0, 0, 1000, 800},
         50,
         100,
         ""},
        {"no monitors",
         {},
         {0, 0, 10, 10},
         std::nullopt,
         0,
         0,
         "Region doesn't overlap with any monitor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeScrollingDesktop desktop(testing::document_picture(10, 10), {5000, 5000, 10, 10});
        desktop.monitors_list = c.monitors;
        FakeScrollLog log;
        auto frame =
            capture_scroll_frame(desktop, c.rect.x, c.rect.y, c.rect.width, c.rect.height, log);
        if (c.copied_monitor) {
            ASSERT_EQ(desktop.copied.size(), 1u);
            EXPECT_EQ(desktop.copied[0], *c.copied_monitor);
        }
        if (*c.error) {
            ASSERT_FALSE(frame.ok());
            EXPECT_EQ(frame.error(), c.error);
            continue;
        }
        ASSERT_TRUE(frame.ok()) << frame.error();
        EXPECT_EQ(frame->width, c.width);
        EXPECT_EQ(frame->height, c.height);
    }
}

TEST(ScrollFrameCapture, ListingAndCaptureFailuresNameTheirStep) {
    FakeScrollingDesktop desktop(testing::document_picture(10, 10), {0, 0, 10, 10});
    FakeScrollLog log;
    desktop.monitors_error = "no randr";
    EXPECT_EQ(capture_scroll_frame(desktop, 0, 0, 10, 10, log).error(),
              "Failed to get monitors: no randr");
    desktop.monitors_error.reset();
    desktop.fail_capture_from = 1;
    EXPECT_EQ(capture_scroll_frame(desktop, 0, 0, 10, 10, log).error(),
              "Failed to capture monitor: the screen went away");

    // A monitor picture narrower than the monitor's listed size names the picture's size.
    desktop.fail_capture_from.reset();
    desktop.picture_width = 1000;
    EXPECT_EQ(
        capture_scroll_frame(desktop, 1500, 0, 100, 100, log).error(),
        "Capture coordinates out of bounds: rel_x=1500, rel_y=0, img_width=1000, img_height=1080");
}

TEST(ScrollFrameCapture, DebugLinesOnlyUnderTheSwitch) {
    FakeScrollingDesktop desktop(testing::document_picture(10, 10), {0, 0, 10, 10});
    FakeScrollLog quiet(false), chatty(true);
    ASSERT_TRUE(capture_scroll_frame(desktop, -5, 0, 100, 100, quiet).ok());
    ASSERT_TRUE(capture_scroll_frame(desktop, -5, 0, 100, 100, chatty).ok());
    EXPECT_TRUE(quiet.debug_lines.empty());
    EXPECT_EQ(chatty.debug_lines, (std::vector<std::string>{
                                      "Monitor info: 1920x1080 at (0, 0), scale: 1",
                                      "Captured image size: 1920x1080 (requested region: 100x100)",
                                      "Warning: Clamping negative x coordinate -5 to 0"}));
}

// The command writes the picture as "scroll-<uuid>.png" in the private captures folder.
TEST(ScrollingCaptureCommand, WritesTheStitchedPictureAndAnswersItsPathAndSize) {
    char pattern[] = "/tmp/tarn-scroll-command-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path runtime = pattern;
    const char* old = getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    Rig rig;
    auto deps = rig.deps();
    auto payload = scrolling_capture(100, 50, 800, 600, deps);
    ASSERT_TRUE(payload.ok()) << payload.error();
    const std::filesystem::path path = payload->path;
    EXPECT_EQ(path.parent_path(), runtime / "tarn-screenshot-captures");
    EXPECT_THAT(path.filename().string(), ::testing::MatchesRegex("scroll-[0-9a-f-]{36}\\.png"));
    EXPECT_EQ(payload->width, 800u);
    EXPECT_EQ(payload->height, 2200u);
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    EXPECT_TRUE(decode(bytes).rgba == rig.page.rgba);

    // A refused rectangle writes nothing.
    auto refused = scrolling_capture(100, 50, 0, 600, deps);
    EXPECT_FALSE(refused.ok());
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(path.parent_path()))
        ++files;
    EXPECT_EQ(files, 1u);

    if (old) {
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
    std::filesystem::remove_all(runtime);
}

}  // namespace
}  // namespace tarn::scrolling
