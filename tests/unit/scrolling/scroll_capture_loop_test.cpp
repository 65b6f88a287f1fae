#include "scrolling/scroll_capture_loop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "allocation_limit.h"
#include "base/format.h"
#include "base/png_codec.h"
#include "base/strict_png.h"
#include "fake_scroll_log.h"
#include "fake_scrolling_desktop.h"
#include "fakes/fake_clock.h"
#include "scrolling/scroll_frame_capture.h"
#include "scrolling/scrolling_capture_command.h"
#include "scrolling/scrolling_capture_runner.h"
#include "test_documents.h"

namespace tarn::scrolling {
namespace {

using std::chrono::milliseconds;
using testing::FakeScrollingDesktop;
using testing::FakeScrollLog;
using ::testing::HasSubstr;

// A window of 800 x 600 at (100, 50) onto a page of 800 x 2200.
struct Rig {
    explicit Rig(uint32_t page_height = 2200, platform::ScreenRect window = {100, 50, 800, 600})
        : page(testing::document_picture(window.width, page_height)), desktop(page, window) {}

    ScrollCaptureDeps deps() {
        return {desktop.input_factory(), desktop, sleeper, log, &desktop, &cancelled};
    }

    Result<ScrollCaptureResult> run(int32_t x = 100, int32_t y = 50, uint32_t w = 800,
                                    uint32_t h = 600, uint32_t max_frames = 50) {
        auto d = deps();
        return start_scroll_capture(scrolling_capture_config(), x, y, w, h, max_frames, d);
    }

    Frame page;
    FakeScrollingDesktop desktop;
    base::FakeSleeper sleeper;
    FakeScrollLog log;
    std::atomic<bool> cancelled{false};
};

Frame decode(const std::vector<uint8_t>& png) {
    auto decoded = test::read_png_strictly(png);
    EXPECT_TRUE(decoded.ok()) << decoded.error();
    return decoded ? decoded->image : Frame{};
}

size_t count(const std::vector<std::string>& inputs, const std::string& input) {
    return static_cast<size_t>(std::count(inputs.begin(), inputs.end(), input));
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

TEST(ScrollCaptureLoop, MeasuresTheStepThenScrollsAsFarAsTheOverlapAllows) {
    Rig rig;
    auto result = rig.run();
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(rig.desktop.scrolled(), 1600u) << "scrolled to the page's end";
    EXPECT_EQ(decode(result->png).rgba, rig.page.rgba) << "the stitched picture is the page";
    EXPECT_EQ(result->stop, ScrollStop::reached_end);
    // 40 rows measured on the first pass, then 400 (10 steps for 420 wanted) and a last 360.
    EXPECT_EQ(result->frames, 6u);

    // Focus click at (x + w/2, y + h/3); the first pass sends one Down Arrow, the next ten.
    const std::vector<std::string> expected_start{"move 500,250", "press left", "release left",
                                                  "move 500,250", "press down", "release down",
                                                  "move 500,250"};
    ASSERT_GE(rig.desktop.inputs.size(), expected_start.size());
    EXPECT_EQ(std::vector<std::string>(rig.desktop.inputs.begin(), rig.desktop.inputs.begin() + 7),
              expected_start);
    EXPECT_EQ(
        std::count(rig.desktop.inputs.begin() + 7, rig.desktop.inputs.begin() + 28, "release down"),
        10);
    // The click's waits, then the content at rest after two takes 16 ms apart; no pause between
    // the steps of a pass, and none for a late repaint once the content has shown its end: only
    // the one pause before the frame that confirms the end.
    const std::vector<milliseconds> first_waits(rig.sleeper.sleeps.begin(),
                                                rig.sleeper.sleeps.begin() + 4);
    EXPECT_EQ(first_waits, (std::vector<milliseconds>{milliseconds(60), milliseconds(180),
                                                      milliseconds(16), milliseconds(16)}));
    EXPECT_EQ(rig.sleeper.sleeps.size(), 2u + 6 * 2 + 1)
        << "two waits of 16 ms for each pass, and the end's confirming look";
    EXPECT_EQ(rig.sleeper.sleeps.back(), milliseconds(500));

    ASSERT_FALSE(rig.log.lines.empty());
    EXPECT_EQ(rig.log.lines.front(),
              "[capture/scrolling/config] viewport=800x600 target_scroll=420px "
              "input_mode=DownArrow right_trim=0");
    EXPECT_THAT(rig.log.lines,
                ::testing::Contains("[capture/scrolling/frame 3] target_scroll=420px "
                                    "input_mode=DownArrow input_steps=10 trim=0"));
    EXPECT_EQ(rig.log.lines.back(), "[capture/scrolling] stop=end");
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
    EXPECT_THAT(debug, ::testing::Not(::testing::Contains("\n--- Frame 7 ---")))
        << "at rest after a short scroll: the end";
    ASSERT_FALSE(rig.log.records.empty());
    EXPECT_EQ(rig.log.records.front(),
              "capture_start x=100 y=50 width=800 height=600 actual_width=800 actual_height=600");
    // Every pass's frame is saved, the one at rest that ends the capture too.
    for (const char* name : {"scroll_frame_00", "scroll_frame_05", "scroll_frame_06"}) {
        EXPECT_EQ(rig.log.images.count(name), 1u) << name;
    }
}

TEST(ScrollCaptureLoop, AWheelOnlyViewerIsScrolledByTheWheel) {
    Rig rig;
    rig.desktop.keys_scroll = false;
    auto result = rig.run();
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(decode(result->png).rgba, rig.page.rgba);
    EXPECT_EQ(result->stop, ScrollStop::reached_end);
    EXPECT_THAT(rig.log.lines,
                ::testing::Contains("[capture/scrolling] the Down Arrow moved nothing; trying the "
                                    "wheel"));
    EXPECT_EQ(count(rig.desktop.inputs, "release down"), 1u) << "once, before the wheel";
    EXPECT_GT(count(rig.desktop.inputs, "wheel"), 10u);
}

// A terminal takes the key as typing and jumps to its end: the wheel brings the view back to
// where it stood, and scrolls on from there.
TEST(ScrollCaptureLoop, AKeyThatMovesTheViewElsewhereIsUndoneAndTheWheelScrollsOn) {
    Rig rig(4000);
    rig.desktop.keys_jump_to_end = true;
    auto result = rig.run();
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(decode(result->png).rgba, rig.page.rgba);
    EXPECT_EQ(result->stop, ScrollStop::reached_end);
    EXPECT_THAT(rig.log.lines,
                ::testing::Contains("[capture/scrolling] the Down Arrow moved the view elsewhere; "
                                    "scrolling back and trying the wheel"));
    EXPECT_EQ(count(rig.desktop.inputs, "release down"), 1u) << "typed once";
}

TEST(ScrollCaptureLoop, ATargetThatScrollsNeitherWayIsAnErrorNotAOneScreenCapture) {
    for (bool wheel_from_the_start : {false, true}) {
        Rig rig(600);  // the page is no taller than the window
        ScrollCaptureConfig config = scrolling_capture_config();
        config.use_wheel = wheel_from_the_start;
        auto deps = rig.deps();
        auto result = start_scroll_capture(config, 100, 50, 800, 600, 50, deps);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(),
                  "The window did not scroll: neither the Down Arrow key nor the mouse wheel "
                  "moved its content");
        EXPECT_EQ(count(rig.desktop.inputs, "wheel"), 1u);
    }
}

// What one pass's lines say: the scroll it aimed at, and how far the content moved of the rows
// between the fixed bands.
struct PassMove {
    uint32_t target = 0;
    uint32_t shift = 0;
    uint32_t rows = 0;
};

std::vector<PassMove> pass_moves(const std::vector<std::string>& lines, uint32_t view_height) {
    std::vector<PassMove> moves;
    for (const std::string& line : lines) {
        uint32_t frame = 0, value = 0, top = 0, bottom = 0, shift = 0;
        if (std::sscanf(line.c_str(), "[capture/scrolling/frame %u] target_scroll=%upx", &frame,
                        &value) == 2) {
            moves.push_back({value, 0, 0});
        } else if (std::sscanf(line.c_str(),
                               "[capture/scrolling/frame %u] fixed_top=%upx fixed_bottom=%upx "
                               "overlap=%upx (%*f%%) shift=%upx",
                               &frame, &top, &bottom, &value, &shift) == 5 &&
                   !moves.empty()) {
            moves.back().shift = shift;
            moves.back().rows = view_height - top - bottom;
        }
    }
    return moves;
}

// However little or much a key or a notch moves, each pass, once one has measured it over many
// steps, moves the content within a tenth of its target and leaves a quarter of the view to
// overlap; the picture is the document, row for row.
TEST(ScrollCaptureLoop, EachPassMovesCloseToItsTargetWhateverAStepMoves) {
    struct Case {
        const char* name;
        uint32_t pixels_per_step;
        double fraction;
        Frame page;
        Frame header;
        uint32_t height;
    };
    const Case cases[] = {
        {"three rows a notch", 3, 0.0, testing::document_picture(800, 4000), {}, 600},
        {"a list of numbered rows under its header, 71.9 rows a notch", 71, 0.9,
         testing::numbered_lines_section(420, 300, 1, 23), testing::bar_section(420, 30, 2), 640},
        {"53 rows a key", 53, 0.0, testing::document_picture(800, 6000), {}, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::ScreenRect window{100, 50, c.page.width, c.height};
        FakeScrollingDesktop desktop(c.page, window);
        desktop.pixels_per_step = c.pixels_per_step;
        desktop.step_fraction = c.fraction;
        desktop.header = c.header;
        base::FakeSleeper sleeper;
        FakeScrollLog log;
        ScrollCaptureDeps deps{desktop.input_factory(), desktop, sleeper, log, &desktop};
        auto result = start_scroll_capture(scrolling_capture_config(), window.x, window.y,
                                           window.width, window.height, 50, deps);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result->stop, ScrollStop::reached_end);
        const Frame truth = c.header.height ? testing::stack({c.header, c.page}) : Frame(c.page);
        EXPECT_EQ(decode(result->png).rgba, truth.rgba) << "the stitched picture is the page";

        std::vector<PassMove> moves = pass_moves(log.lines, c.height);
        while (!moves.empty() && moves.back().shift == 0) moves.pop_back();
        ASSERT_GE(moves.size(), 5u);
        // The first pass sends one step; the second goes by that one step's measure; the last
        // that moved met the document's end.
        for (size_t pass = 2; pass + 1 < moves.size(); ++pass) {
            const PassMove& move = moves[pass];
            EXPECT_GE(move.shift * 10, move.target * 9) << "pass " << pass + 1;
            EXPECT_LE(move.shift * 4, move.rows * 3) << "pass " << pass + 1;
        }
    }
}

// A busy window merges inputs of one pass and moves a fifth as far: the passes after it do not
// take its short steps for the window's own and scroll past their overlap.
TEST(ScrollCaptureLoop, APassWhoseInputsWereMergedDoesNotShortenTheNextStep) {
    Rig rig(4000);
    bool lost = false;
    rig.desktop.on_capture = [&](int) {
        if (!lost && rig.desktop.scrolled() >= 840) {
            lost = true;
            rig.desktop.inputs_lost = 8;
        }
    };
    auto result = rig.run();
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->stop, ScrollStop::reached_end);
    EXPECT_EQ(decode(result->png).rgba, rig.page.rgba) << "the stitched picture is the page";
    EXPECT_THAT(rig.log.lines, ::testing::Contains(::testing::HasSubstr("shift=80px")))
        << "the pass whose inputs were merged";
    for (const PassMove& move : pass_moves(rig.log.lines, 600)) EXPECT_LE(move.shift, 400u);
}

// A busy window has drawn only part of one pass's scroll when its frame is taken, and the rest
// with the next pass's: that next pass leaves room for it and the frames still overlap.
TEST(ScrollCaptureLoop, AScrollDrawnLateStillLeavesTheNextFrameAnOverlap) {
    Rig rig(4000);
    std::optional<uint32_t> drawn_late_at;
    rig.desktop.on_capture = [&](int) {
        const uint32_t now = rig.desktop.scrolled();
        if (!drawn_late_at && now >= 840) drawn_late_at = now;
        rig.desktop.drawn_behind = drawn_late_at && now == *drawn_late_at ? 300 : 0;
    };
    auto result = rig.run();
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->stop, ScrollStop::reached_end);
    EXPECT_EQ(decode(result->png).rgba, rig.page.rgba) << "the stitched picture is the page";
    EXPECT_THAT(rig.log.lines, ::testing::Contains(::testing::HasSubstr("shift=100px")))
        << "the pass drawn late";
}

// A busy window, a line of text scrolling at a time, or a GTK list under load: it draws a pass's
// scroll late, and the next pass's later still. The pass drawn partly moves less than asked
// (which an end does too); the next one shows no movement at first. The capture looks again
// before it believes the end, and goes on to the true end.
TEST(ScrollCaptureLoop, AScrollDrawnLateAfterAShortOneDoesNotEndTheCapture) {
    base::FakeClock clock;
    Rig rig(4000);
    rig.sleeper = base::FakeSleeper(&clock);
    std::optional<uint32_t> short_at;
    std::optional<uint32_t> late_at;
    std::chrono::steady_clock::time_point late_since;
    uint32_t late_frames = 0;
    rig.desktop.on_capture = [&](int) {
        const uint32_t now = rig.desktop.scrolled();
        if (!short_at && now >= 840) short_at = now;
        if (short_at && !late_at && now != *short_at) {
            late_at = now;
            late_since = clock.now();
        }
        rig.desktop.drawn_behind = 0;
        if (short_at && now == *short_at) {
            rig.desktop.drawn_behind = 300;
        } else if (late_at && now == *late_at && clock.now() - late_since < milliseconds(400)) {
            // Still shows what the pass before showed.
            rig.desktop.drawn_behind = now - (*short_at - 300);
            ++late_frames;
        }
    };
    auto result = rig.run();
    ASSERT_TRUE(result.ok()) << result.error();
    ASSERT_TRUE(late_at.has_value());
    EXPECT_GE(late_frames, 2u) << "its settling saw the still view";
    EXPECT_EQ(result->stop, ScrollStop::reached_end);
    EXPECT_EQ(rig.desktop.scrolled(), 3400u) << "scrolled to the page's end";
    EXPECT_EQ(decode(result->png).rgba, rig.page.rgba) << "the stitched picture is the page";
    EXPECT_THAT(rig.log.lines, ::testing::Contains(::testing::HasSubstr("shift=100px")))
        << "the pass drawn partly";
}

// At its true end the capture takes one frame more, after a pause, and ends when that one
// shows no movement either; a last scroll that was a full step is then also checked by
// scrolling back up.
TEST(ScrollCaptureLoop, TheEndIsConfirmedByOneFrameAfterAPause) {
    for (uint32_t page_height : {2200u, 1440u}) {
        SCOPED_TRACE(page_height);
        Rig rig(page_height);
        int captures = 0;
        std::vector<int> captures_at_sleep;
        rig.desktop.on_capture = [&](int capture) { captures = capture; };
        struct CountingSleeper final : base::Sleeper {
            void sleep_for(milliseconds duration) override {
                sleeps.push_back({duration, *captures});
            }
            std::vector<std::pair<milliseconds, int>> sleeps;
            int* captures = nullptr;
        } sleeper;
        sleeper.captures = &captures;
        ScrollCaptureDeps deps{rig.desktop.input_factory(),
                               rig.desktop,
                               sleeper,
                               rig.log,
                               &rig.desktop,
                               &rig.cancelled};
        auto result = start_scroll_capture(scrolling_capture_config(), 100, 50, 800, 600, 50, deps);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result->stop, ScrollStop::reached_end);
        EXPECT_EQ(decode(result->png).rgba, rig.page.rgba);
        std::vector<std::pair<milliseconds, int>> second_looks;
        for (const auto& sleep : sleeper.sleeps) {
            if (sleep.first == milliseconds(500)) second_looks.push_back(sleep);
        }
        ASSERT_EQ(second_looks.size(), 1u) << "one look again, at the end";
        if (page_height == 2200) {
            EXPECT_EQ(captures, second_looks[0].second + 1) << "one frame after it, the last";
        } else {
            // After the confirming frame: the scroll back up, settled in two takes.
            EXPECT_EQ(captures, second_looks[0].second + 1 + 2);
            EXPECT_EQ(count(rig.desktop.inputs, "release up"), 1u);
        }
    }
}

// Each early end keeps exactly the rows stitched until then and says why it ended.
TEST(ScrollCaptureLoop, EarlyEndsKeepTheirRowsAndNameTheirReason) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> arrange;
        uint32_t max_frames;
        ScrollStop stop;
        // The rows shown beyond the first screen stand in the picture.
        bool keeps_what_it_saw = true;
    };
    const Case cases[] = {
        {"a viewer that stops moving half-way", [](Rig& rig) { rig.desktop.stuck_at = 840; }, 50,
         ScrollStop::stopped_moving},
        {"a step so large the frames cannot meet",
         [](Rig& rig) { rig.desktop.pixels_per_step = 700; }, 50, ScrollStop::no_reliable_overlap,
         false},
        {"the frame limit", [](Rig&) {}, 4, ScrollStop::frame_limit},
        {"the target loses the focus", [](Rig& rig) { rig.desktop.focus_lost_at_capture = 6; }, 50,
         ScrollStop::focus_lost},
        {"the pointer leaves the target", [](Rig& rig) { rig.desktop.pointer_away_at_capture = 6; },
         50, ScrollStop::pointer_left},
        {"cancelled",
         [](Rig& rig) {
             rig.desktop.on_capture = [&rig](int capture) {
                 if (capture == 6) rig.cancelled = true;
             };
         },
         50, ScrollStop::cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(4000);
        c.arrange(rig);
        auto result = rig.run(100, 50, 800, 600, c.max_frames);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result->stop, c.stop);
        const Frame picture = decode(result->png);
        ASSERT_GE(picture.height, 600u);
        ASSERT_LT(picture.height, 4000u);
        EXPECT_EQ(testing::rows_unlike(picture, testing::rows_of(rig.page, 0, picture.height)), 0u);
        EXPECT_EQ(picture.height, c.keeps_what_it_saw ? rig.desktop.scrolled() + 600 : 600)
            << "every row shown is kept";
        EXPECT_EQ(rig.log.lines.back(),
                  fmt::format("[capture/scrolling] stop={}", scroll_stop_code(c.stop)));
    }
}

// Rows alike every 23 px and a step of 60: shifts of 14, 37, 60 ... px all fit the first pass.
TEST(ScrollCaptureLoop, AWhollyRepeatingFirstScreenIsSaidToRepeatNotGuessed) {
    Rig rig;
    rig.desktop = FakeScrollingDesktop(testing::table_section(800, 3000, 23), {100, 50, 800, 600});
    rig.desktop.pixels_per_step = 60;
    auto result = rig.run();
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->stop, ScrollStop::ambiguous_shift);
    EXPECT_EQ(result->frames, 1u);
    EXPECT_EQ(decode(result->png).rgba, testing::table_section(800, 600, 23).rgba)
        << "the first screen alone, nothing guessed onto it";
    EXPECT_EQ(scroll_stop_message(ScrollStop::ambiguous_shift),
              "Scrolling capture stopped early: the window's content repeats, so how far it "
              "scrolled could not be told. The picture holds what was captured until then.");
}

TEST(ScrollCaptureLoop, NoMemoryForATallerPictureEndsItWithTheRowsSoFar) {
    Rig rig(4000);
    std::optional<Result<ScrollCaptureResult>> result;
    {
        // Frames of 1.9 MB still fit; a picture of about twice that does not.
        testing::AllocationLimit limit(5'000'000);
        result = rig.run();
    }
    ASSERT_TRUE(result->ok()) << result->error();
    const ScrollCaptureResult& capture = **result;
    EXPECT_EQ(capture.stop, ScrollStop::out_of_memory);
    const Frame picture = decode(capture.png);
    EXPECT_GT(picture.height, 600u);
    EXPECT_LT(picture.height, rig.desktop.scrolled() + 600) << "the frame that did not fit";
    EXPECT_EQ(testing::rows_unlike(picture, testing::rows_of(rig.page, 0, picture.height)), 0u);
    EXPECT_EQ(rig.log.lines.back(), "[capture/scrolling] stop=out-of-memory");
    EXPECT_EQ(scroll_stop_message(ScrollStop::out_of_memory),
              "Scrolling capture stopped early: there was not enough memory for a taller "
              "picture. The picture holds what was captured until then.");

    // Memory that runs out elsewhere fails the capture, and the worker thread lives on.
    Rig small;
    std::optional<Result<ScrollCaptureResult>> failed;
    {
        testing::AllocationLimit limit(1'000'000);
        failed = small.run();
    }
    ASSERT_FALSE(failed->ok());
    EXPECT_EQ(failed->error(), "The scrolling capture ran out of memory");
}

// Scrolls of 40, 400 and 400 rows reach the end of a page of 1440: the last scroll was a full
// one, as a viewer that hangs would show too; the viewer still scrolls back up, so it is the end.
TEST(ScrollCaptureLoop, ADocumentWhoseLastScrollIsAFullStepReachedItsEnd) {
    for (bool wheel : {false, true}) {
        SCOPED_TRACE(wheel ? "wheel" : "keys");
        Rig rig(1440);
        ScrollCaptureConfig config = scrolling_capture_config();
        config.use_wheel = wheel;
        auto deps = rig.deps();
        auto result = start_scroll_capture(config, 100, 50, 800, 600, 50, deps);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result->stop, ScrollStop::reached_end);
        EXPECT_EQ(decode(result->png).rgba, rig.page.rgba);
        EXPECT_EQ(rig.desktop.scrolled(), 840u) << "left at its end again";
        EXPECT_EQ(count(rig.desktop.inputs, wheel ? "wheel up" : "release up"), 1u);
        EXPECT_THAT(
            rig.log.lines,
            ::testing::Contains(
                "[capture/scrolling] the window still scrolls back up: it stood at its end"));
    }
}

TEST(ScrollCaptureLoop, ThePictureStopsJustPastTheHeightLimit) {
    Rig rig(31000, {0, 0, 48, 1000});
    auto result = rig.run(0, 0, 48, 1000, 100);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->stop, ScrollStop::height_limit);
    const Frame picture = decode(result->png);
    EXPECT_GT(picture.height, 30000u);
    EXPECT_LE(picture.height, 30700u);
    EXPECT_EQ(testing::rows_unlike(picture, testing::rows_of(rig.page, 0, picture.height)), 0u);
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
    EXPECT_EQ(result.error(), "Failed to capture screen: the screen went away");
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
    const Frame picture = decode(result->png);
    EXPECT_EQ(testing::rows_unlike(picture, testing::left_columns(rig.page, 800 - trim)), 0u);
}

TEST(ScrollCaptureLoop, TheWheelScrollsWhenAskedFor) {
    Rig rig;
    ScrollCaptureConfig config = scrolling_capture_config();
    config.use_wheel = true;
    auto deps = rig.deps();
    auto result = start_scroll_capture(config, 100, 50, 800, 600, 50, deps);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->height, 2200u);
    EXPECT_EQ(count(rig.desktop.inputs, "press down"), 0u);
    EXPECT_GT(count(rig.desktop.inputs, "wheel"), 0u);
    EXPECT_THAT(rig.log.lines.front(), HasSubstr("input_mode=Wheel"));

    Rig refusing;
    refusing.desktop.fail_input = "wheel";
    auto refused_deps = refusing.deps();
    auto refused = start_scroll_capture(config, 100, 50, 800, 600, 50, refused_deps);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Failed to scroll target app: refused by the test");
}

// A rectangle is cut to the monitors it touches, never shifted.
TEST(ScrollFrameCapture, CutsTheRectangleToTheMonitorsItTouches) {
    struct Case {
        const char* name;
        std::vector<platform::Monitor> monitors;
        platform::ScreenRect rect;
        std::optional<platform::ScreenRect> copied;
        const char* error;
    };
    const platform::Monitor left{"left", 0, 0, 1000, 800, true};
    const platform::Monitor right{"right", 1000, 0, 1000, 800, false};
    const platform::Monitor lower{"lower", 1000, 800, 1000, 600, false};
    const Case cases[] = {
        {"inside one monitor", {left, right}, {100, 50, 300, 200}, {{100, 50, 300, 200}}, ""},
        {"across two monitors: from the desktop they form",
         {left, right},
         {400, 100, 1000, 400},
         {{400, 100, 1000, 400}},
         ""},
        {"19 px left of the desktop: cut, not shifted",
         {right},
         {981, 10, 200, 100},
         {{1000, 10, 181, 100}},
         ""},
        {"partly above and past the bottom", {left}, {950, -30, 100, 900}, {{950, 0, 50, 800}}, ""},
        {"the corner of three monitors",
         {left, right, lower},
         {900, 700, 200, 200},
         {{900, 700, 200, 200}},
         ""},
        {"an edge alone does not count",
         {left},
         {1000, 0, 100, 100},
         std::nullopt,
         "Region doesn't overlap with any monitor"},
        {"no monitors",
         {},
         {0, 0, 10, 10},
         std::nullopt,
         "Region doesn't overlap with any monitor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeScrollingDesktop desktop(testing::document_picture(10, 10), {5000, 5000, 10, 10});
        desktop.monitors_list = c.monitors;
        FakeScrollLog log;
        auto frame =
            capture_scroll_frame(desktop, c.rect.x, c.rect.y, c.rect.width, c.rect.height, log);
        if (*c.error) {
            ASSERT_FALSE(frame.ok());
            EXPECT_EQ(frame.error(), c.error);
            EXPECT_TRUE(desktop.copied.empty());
            continue;
        }
        ASSERT_TRUE(frame.ok()) << frame.error();
        ASSERT_EQ(desktop.copied.size(), 1u);
        EXPECT_EQ(desktop.copied[0], *c.copied);
        EXPECT_EQ(frame->width, c.copied->width);
        EXPECT_EQ(frame->height, c.copied->height);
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
              "Failed to capture screen: the screen went away");
    desktop.fail_capture_from.reset();
    desktop.picture_width = 1000;
    EXPECT_EQ(capture_scroll_frame(desktop, 0, 0, 100, 100, log).error(),
              "Failed to capture screen: a 1000x100 picture for a 100x100 rectangle");
}

// A private XDG_RUNTIME_DIR for the capture files.
class CommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tarn-scroll-command-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        runtime_ = pattern;
        if (const char* old = getenv("XDG_RUNTIME_DIR")) old_ = old;
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override {
        if (old_) {
            setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        std::filesystem::remove_all(runtime_);
    }
    size_t files() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(runtime_ / "tarn-screenshot-captures"))
            ++n;
        return n;
    }
    std::filesystem::path runtime_;
    std::optional<std::string> old_;
};

// The command writes the picture as "scroll-<uuid>.png" in the private captures folder.
TEST_F(CommandTest, WritesTheStitchedPictureAndAnswersItsPathSizeAndStop) {
    Rig rig;
    auto deps = rig.deps();
    auto payload = scrolling_capture({100, 50, 800, 600, std::nullopt, std::nullopt}, deps);
    ASSERT_TRUE(payload.ok()) << payload.error();
    const std::filesystem::path path = payload->picture.path;
    EXPECT_EQ(path.parent_path(), runtime_ / "tarn-screenshot-captures");
    EXPECT_THAT(path.filename().string(), ::testing::MatchesRegex("scroll-[0-9a-f-]{36}\\.png"));
    EXPECT_EQ(payload->picture.width, 800u);
    EXPECT_EQ(payload->picture.height, 2200u);
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    EXPECT_EQ(decode(bytes).rgba, rig.page.rgba);
    EXPECT_EQ(scrolling_capture_json(*payload).dump(),
              fmt::format(R"({{"path":"{}","width":800,"height":2200,"stopReason":"end"}})",
                          path.string()));

    // A refused rectangle writes nothing.
    EXPECT_FALSE(scrolling_capture({100, 50, 0, 600, std::nullopt, std::nullopt}, deps).ok());
    EXPECT_EQ(files(), 1u);
}

// The stitched picture is kept once its file is whole, before the answer names both.
TEST_F(CommandTest, KeepsTheWrittenPictureAndAnswersItsIntakeRecord) {
    Rig rig;
    auto deps = rig.deps();
    size_t files_at_keep = 0;
    std::vector<uint8_t> kept_png;
    const KeepStitched keep = [&](std::span<const uint8_t> png, uint32_t width, uint32_t height) {
        files_at_keep = files();
        kept_png.assign(png.begin(), png.end());
        return std::optional<capture::IntakeRecord>(capture::IntakeRecord{
            "kept-1", 7, width, height, "scrolling", "Docs", base::OrderedJson::array()});
    };
    auto payload = scrolling_capture({100, 50, 800, 600, std::nullopt, std::nullopt}, deps, keep);
    ASSERT_TRUE(payload.ok()) << payload.error();
    EXPECT_EQ(files_at_keep, 1u);
    EXPECT_EQ(decode(kept_png).rgba, rig.page.rgba);
    EXPECT_EQ(scrolling_capture_json(*payload).dump(),
              fmt::format(R"({{"path":"{}","width":800,"height":2200,"intake":{{"id":"kept-1",)"
                          R"("timestamp":7,"width":800,"height":2200,"captureMode":"scrolling",)"
                          R"("capturePlatform":"windows","windowTitle":"Docs","annotations":[]}},)"
                          R"("stopReason":"end"}})",
                          payload->picture.path));

    // A capture that failed is kept nowhere.
    files_at_keep = 0;
    EXPECT_FALSE(scrolling_capture({100, 50, 0, 600, std::nullopt, std::nullopt}, deps, keep).ok());
    EXPECT_EQ(files_at_keep, 0u);
}

TEST_F(CommandTest, AnEarlyStopIsNamedToTheUser) {
    Rig rig(4000);
    rig.desktop.stuck_at = 840;
    auto deps = rig.deps();
    auto payload = scrolling_capture({100, 50, 800, 600, std::nullopt, std::nullopt}, deps);
    ASSERT_TRUE(payload.ok()) << payload.error();
    const base::OrderedJson json = scrolling_capture_json(*payload);
    EXPECT_EQ(json["stopReason"], "stopped-moving");
    EXPECT_EQ(json["stopMessage"],
              "Scrolling capture stopped early: the window stopped moving before its end was "
              "reached. The picture holds what was captured until then.");
}

TEST_F(CommandTest, AStopAtTheFrameLimitSaysHowMuchThePictureHolds) {
    // A first pass of one step, then 49 of ten steps of 40 rows: far from this document's end.
    Rig rig(30000);
    auto deps = rig.deps();
    auto payload = scrolling_capture({100, 50, 800, 600, std::nullopt, std::nullopt}, deps);
    ASSERT_TRUE(payload.ok()) << payload.error();
    EXPECT_EQ(payload->stop, ScrollStop::frame_limit);
    EXPECT_EQ(payload->frames, 50u);
    EXPECT_EQ(payload->picture.height, 600u + 40 + 48 * 400);
    const base::OrderedJson json = scrolling_capture_json(*payload);
    EXPECT_EQ(json["stopReason"], "frame-limit");
    EXPECT_EQ(json["stopMessage"],
              "Scrolling capture stopped early: it reached the limit of 50 frames per capture. "
              "The picture holds the first 19,840 rows, from 50 frames; the rest of the "
              "window's content was not captured.");
}

TEST_F(CommandTest, AManagedWindowIsCapturedWithoutItsFrame) {
    // The page asks for the framed rectangle; the window's own area lies inside it.
    Rig rig(2200, {110, 80, 780, 560});
    auto deps = rig.deps();
    auto payload =
        scrolling_capture({100, 50, 800, 600, FakeScrollingDesktop::kWindowId, std::nullopt}, deps);
    ASSERT_TRUE(payload.ok()) << payload.error();
    EXPECT_EQ(payload->picture.width, 780u);
    std::ifstream file(payload->picture.path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    EXPECT_EQ(decode(bytes).rgba, rig.page.rgba);
    EXPECT_EQ(rig.desktop.inputs.front(), "move 500,266") << "the focus point of the client area";
}

// The capture's own click is where the user clicked, kept inside the window's own area.
TEST_F(CommandTest, TheFocusClickGoesWhereTheUserClicked) {
    struct Case {
        platform::ScreenPoint clicked;
        const char* move;
    } cases[] = {
        {{150, 600}, "move 150,600"},
        // On the frame's title bar, above the window's own area at (110, 80).
        {{300, 60}, "move 300,80"},
        {{2000, 900}, "move 889,639"},
    };
    for (const Case& c : cases) {
        Rig rig(2200, {110, 80, 780, 560});
        auto deps = rig.deps();
        auto payload = scrolling_capture(
            {100, 50, 800, 600, FakeScrollingDesktop::kWindowId, c.clicked}, deps);
        ASSERT_TRUE(payload.ok()) << payload.error();
        ASSERT_GE(rig.desktop.inputs.size(), 3u);
        EXPECT_EQ(rig.desktop.inputs[0], c.move);
        EXPECT_EQ(rig.desktop.inputs[1], "press left");
        for (const auto& input : rig.desktop.inputs) {
            if (input.rfind("move ", 0) == 0) {
                EXPECT_EQ(input, c.move) << "every pass points there";
            }
        }
    }
}

TEST_F(CommandTest, OneCaptureAtATimeAndCancelKeepsTheRows) {
    Rig rig(20000);
    ScrollingCaptureRunner runner;
    EXPECT_FALSE(runner.cancel()) << "nothing runs yet";
    std::optional<Result<ScrollingCapturePayload>> second;
    std::optional<bool> cancelled;
    // While the first capture runs (at its fourth frame), a second is asked for, then the first
    // is cancelled.
    rig.desktop.on_capture = [&](int capture) {
        if (capture != 4) return;
        auto d = rig.deps();
        second = runner.run({100, 50, 800, 600, std::nullopt, std::nullopt}, d);
        cancelled = runner.cancel();
    };
    auto first = runner.run({100, 50, 800, 600, std::nullopt, std::nullopt}, rig.deps());
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(first->stop, ScrollStop::cancelled);
    ASSERT_TRUE(second.has_value());
    EXPECT_FALSE(second->ok());
    EXPECT_EQ(second->error(), "A scrolling capture is already running");
    EXPECT_EQ(cancelled, true);
    EXPECT_EQ(first->picture.height, rig.desktop.scrolled() + 600);
    EXPECT_FALSE(runner.cancel()) << "it has ended";
    // The next capture starts afresh.
    Rig again;
    auto next = runner.run({100, 50, 800, 600, std::nullopt, std::nullopt}, again.deps());
    ASSERT_TRUE(next.ok()) << next.error();
    EXPECT_EQ(next->stop, ScrollStop::reached_end);
}

}  // namespace
}  // namespace tarn::scrolling
