/*
 * Checks the sharpness measure on small synthetic frames, then drives settle_scroll_frame through
 * scripted captures. The settle tests queue takes in a Retakes, pass its callback along with a
 * fake sleeper and log, and check the returned frame, the pauses, the number of captures or the
 * log text. Together they pin one sequence: polls 16 ms apart until two takes agree or fifteen are
 * spent, then up to three longer pauses if the content never came to rest and looks soft, or one
 * extra take if it came to rest unchanged from the previous frame.
 */
#include "scrolling/frame_tests.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "scrolling/analysis_test_images.h"
#include "scrolling/fake_scroll_log.h"
#include "scrolling/pixel_measures.h"

namespace tarn::scrolling {
namespace {

using std::chrono::milliseconds;
using ::testing::ElementsAre;
using testing::FakeScrollLog;
using testing::make_frame;
using testing::noise_pixel;
using testing::Rgb;
using testing::set_pixel;
using testing::solid_frame;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

Rgb grey(uint8_t v) {
    return {v, v, v};
}

// A point needs a neighbour on both sides, so with fewer than three pixels in either direction
// there is nothing to measure and the result is 0. On a uniform grey the centre's fourfold weight
// cancels its four neighbours.
TEST(FrameSharpness, FramesTooSmallOrFlatAreZero) {
    EXPECT_EQ(frame_sharpness(Frame{}), 0.0);
    EXPECT_EQ(frame_sharpness(solid_frame(2, 50, kWhite)), 0.0);
    EXPECT_EQ(frame_sharpness(solid_frame(50, 2, kWhite)), 0.0);
    EXPECT_EQ(frame_sharpness(solid_frame(500, 300, grey(90))), 0.0);

    // The smallest frame that has a point to measure. Its neighbours are black, so the mean over
    // that one point is simply four times the luma of white.
    Frame dot = solid_frame(3, 3, kBlack);
    set_pixel(dot, 1, 1, kWhite);
    const uint8_t white[] = {255, 255, 255, 255};
    EXPECT_EQ(frame_sharpness(dot), static_cast<double>(4.0f * luma(white)));
}

TEST(FrameSharpness, SamplesAGridOneStepApart) {
    const uint8_t white[] = {255, 255, 255, 255};
    const double l = luma(white);
    // At size 191 the step is 1 and the points run from 1 to 189 on each axis, hence the divisor
    // 189 x 189. At 192 the step is 2 and they run 2, 4, ... 188, which is 94 per axis: a dot at 1
    // falls between them, one at 2 counts 4 + 1 + 1 = 6 times.
    struct Case {
        uint32_t size;
        uint32_t dot;
        double expected;
    };
    // The dot is the centre of one point and the left or upper neighbour of two more, when
    // the grid reaches it at all.
    const Case cases[] = {
        {191, 1, 6.0 * l / (189.0 * 189.0)},
        {192, 1, 0.0},
        {192, 2, 6.0 * l / (94.0 * 94.0)},
    };
    for (const Case& c : cases) {
        Frame frame = solid_frame(c.size, c.size, kBlack);
        set_pixel(frame, c.dot, c.dot, kWhite);
        EXPECT_DOUBLE_EQ(frame_sharpness(frame), c.expected) << c.size << " " << c.dot;
    }
}

TEST(FrameSharpness, BlurLowersIt) {
    // Cells 3 pixels wide and 5 high, alternately black and white. The colour is computed from the
    // coordinates, so the blur below may ask for x + dx beyond the frame's right edge.
    auto text = [](uint32_t x, uint32_t y) { return (x / 3 + y / 5) % 2 == 0 ? kBlack : kWhite; };
    const Frame sharp = make_frame(400, 300, text);
    const Frame soft = make_frame(400, 300, [&](uint32_t x, uint32_t y) {
        // A horizontal mean of five pixels: at (0, 0) three are black and two white, giving 510 /
        // 5 = 102. The sum is at most 1275, so the quotient fits a uint8_t.
        uint32_t sum = 0;
        for (uint32_t dx = 0; dx < 5; ++dx) sum += text(x + dx, y).r;
        return grey(static_cast<uint8_t>(sum / 5));
    });
    EXPECT_GT(frame_sharpness(sharp), 1.5 * frame_sharpness(soft));
}

// 3 x 3 shots whose sharpness is |4 L(centre) - L(left)|: the grid has the single point (1, 1).
// A red top-left corner (not on the grid) makes a shot differ from one without it; `tag` is
// the alpha of the bottom-right corner, which nothing reads, to tell takes apart.
Frame shot(uint8_t centre, uint8_t left, bool red_corner, uint8_t tag) {
    Frame frame = solid_frame(3, 3, kBlack);
    set_pixel(frame, 1, 1, grey(centre));
    set_pixel(frame, 0, 1, grey(left));
    // The corner is diagonal to (1, 1), so it changes the picture without changing the sharpness.
    if (red_corner) set_pixel(frame, 0, 0, {255, 0, 0});
    set_pixel(frame, 2, 2, kBlack, tag);
    return frame;
}

// The last byte is the alpha of the bottom-right pixel, where shot() puts the tag. The frame must
// not be empty.
uint8_t tag_of(const Frame& frame) {
    return frame.rgba.back();
}

// Hands out the prepared takes in order and counts the calls.
struct Retakes {
    std::deque<Result<Frame>> takes;
    int calls = 0;

    // Fifteen takes 16 ms apart that never agree (their tags differ), the last one `last`: the
    // longest the content is waited for.
    void restless_then(const Frame& last) {
        // Tags 200 to 213 keep neighbouring takes unequal and stay clear of the small tags used
        // for `last` and the retries.
        for (uint8_t i = 0; i < 14; ++i) takes.push_back(shot(9, 0, false, 200 + i));
        takes.push_back(last);
    }

    // The callback holds a pointer to this object, so the Retakes must stay in place and outlive
    // it.
    RetakeFrame callback() {
        return [this]() -> Result<Frame> {
            // Counted before the empty check, so a capture beyond the prepared ones shows both in
            // `calls` and as an error.
            ++calls;
            if (takes.empty()) return fail("no take prepared");
            Result<Frame> next = std::move(takes.front());
            takes.pop_front();
            return next;
        };
    }
};

TEST(SettleScrollFrame, SoftFramesAreRetakenWithGrowingPauses) {
    // `current` is what the fifteenth poll returns, `takes` are the retries after it, and `waits`
    // lists only the retry pauses.
    struct Case {
        const char* name;
        Frame previous;
        Frame current;
        std::vector<Frame> takes;
        std::vector<milliseconds> waits;
        uint8_t final_tag;
    };
    // The previous frame has the red corner, the takes do not: every take has moved.
    const Frame p12 = shot(3, 0, true, 0);  // sharpness 12
    // Beside p12 the soft limit is 0.64 x 12 = 7.68: a centre of 2 gives sharpness 8 and passes, a
    // centre of 1 gives 4 and is retaken. No case gets past three retries, even when the frame
    // kept is still soft.
    const Case cases[] = {
        {"sharp enough", p12, shot(2, 0, false, 1), {}, {}, 1},
        {"softer, then sharp: stops at once",
         p12,
         shot(1, 0, false, 1),
         {shot(1, 0, false, 2), shot(2, 0, false, 3)},
         {milliseconds(260), milliseconds(340)},
         3},
        {"sharpest of four kept, the later among equals",
         p12,
         shot(0, 0, false, 1),
         {shot(1, 0, false, 2), shot(0, 0, false, 3), shot(1, 0, false, 4)},
         {milliseconds(260), milliseconds(340), milliseconds(420)},
         4},
        {"softer takes are dropped",
         p12,
         shot(1, 0, false, 1),
         {shot(0, 0, false, 2), shot(0, 0, false, 3), shot(0, 0, false, 4)},
         {milliseconds(260), milliseconds(340), milliseconds(420)},
         1},
        {"previous of sharpness exactly 1 is never compared",
         shot(0, 1, true, 0),
         shot(0, 0, false, 1),
         {},
         {},
         1},
        {"flat previous", shot(0, 0, true, 0), shot(0, 0, false, 1), {}, {}, 1},
        // 0.64 x 25 = 16 exactly: not soft. 15 is.
        {"exactly at the soft limit", shot(0, 25, true, 0), shot(0, 16, false, 1), {}, {}, 1},
        {"just below the soft limit",
         shot(0, 25, true, 0),
         shot(0, 15, false, 1),
         {shot(0, 16, false, 2)},
         {milliseconds(260)},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Retakes retakes;
        retakes.restless_then(c.current);
        for (const Frame& take : c.takes) retakes.takes.push_back(take);
        base::FakeSleeper sleeper;
        FakeScrollLog log;
        Result<Frame> settled =
            settle_scroll_frame(c.previous, retakes.callback(), 4, sleeper, log);
        ASSERT_TRUE(settled.ok()) << settled.error();
        EXPECT_EQ(tag_of(*settled), c.final_tag);
        // Every case first uses up all fifteen polls, because restless_then leaves no two
        // neighbouring takes alike.
        std::vector<milliseconds> waits(15, milliseconds(16));
        waits.insert(waits.end(), c.waits.begin(), c.waits.end());
        EXPECT_EQ(sleeper.sleeps, waits);
        EXPECT_EQ(retakes.calls, 15 + static_cast<int>(c.takes.size()));
        EXPECT_TRUE(log.lines.empty());
    }
}

TEST(SettleScrollFrame, TwoTakesInARowThatAgreeEndTheWait) {
    Retakes retakes;
    // Still moving at 16 ms, at rest from 32 ms on; soft beside the previous frame, but content
    // at rest is as sharp as it gets.
    retakes.takes.push_back(shot(3, 0, false, 1));
    // Sharpness 4 is below the limit of 7.68, yet no retry may follow: a fourth call would find
    // the queue empty and return an error.
    retakes.takes.push_back(shot(1, 0, false, 2));
    retakes.takes.push_back(shot(1, 0, false, 2));
    base::FakeSleeper sleeper;
    FakeScrollLog log;
    Result<Frame> settled =
        settle_scroll_frame(shot(3, 0, true, 0), retakes.callback(), 1, sleeper, log);
    ASSERT_TRUE(settled.ok()) << settled.error();
    EXPECT_EQ(tag_of(*settled), 2);
    EXPECT_EQ(sleeper.sleeps, std::vector<milliseconds>(3, milliseconds(16)));
    EXPECT_EQ(retakes.calls, 3);
}

// Both retry lines report 4.0 because the first retake is no sharper than the frame it replaces.
// The second reaches 8.0, above 7.68, which ends the retries and leaves the closing summary line.
TEST(SettleScrollFrame, DebugLinesOfTheSoftRetries) {
    Retakes retakes;
    retakes.restless_then(shot(1, 0, false, 1));
    retakes.takes.push_back(shot(1, 0, false, 2));
    retakes.takes.push_back(shot(2, 0, false, 3));
    base::FakeSleeper sleeper;
    FakeScrollLog log(true);
    Result<Frame> settled =
        settle_scroll_frame(shot(3, 0, true, 0), retakes.callback(), 5, sleeper, log);
    ASSERT_TRUE(settled.ok());
    EXPECT_THAT(
        log.debug_lines,
        ElementsAre(
            "Frame 5 looks soft (sharpness 4.0 vs prev 12.0); retry 1 after extra settle...",
            "Frame 5 looks soft (sharpness 4.0 vs prev 12.0); retry 2 after extra settle...",
            "Frame 5 sharpness prev=12.0 current=8.0"));
}

TEST(SettleScrollFrame, UnchangedFrameIsTakenOnceMore) {
    const Frame previous = shot(3, 0, true, 0);

    {
        SCOPED_TRACE("late repaint: the take after the pause has moved");
        Retakes retakes;
        // The first two takes agree after 32 ms but equal the previous frame, so one 260 ms pause
        // and a third take follow.
        retakes.takes = {previous, previous, shot(3, 0, false, 2)};
        base::FakeSleeper sleeper;
        FakeScrollLog log(true);
        Result<Frame> settled = settle_scroll_frame(previous, retakes.callback(), 2, sleeper, log);
        ASSERT_TRUE(settled.ok());
        EXPECT_EQ(tag_of(*settled), 2);
        EXPECT_EQ(sleeper.sleeps, (std::vector<milliseconds>{milliseconds(16), milliseconds(16),
                                                             milliseconds(260)}));
        EXPECT_THAT(log.debug_lines,
                    ElementsAre("Frame 2 still matches after fast settle, retrying capture once...",
                                "Frame 2 sharpness prev=12.0 current=12.0"));
    }
    {
        SCOPED_TRACE("end of the page: the take after the pause is kept although it still matches");
        Retakes retakes;
        // All three takes carry tag 0, so the call count is what proves that the extra capture was
        // made, and made only once.
        retakes.takes = {previous, previous, previous};
        base::FakeSleeper sleeper;
        FakeScrollLog log;
        Result<Frame> settled = settle_scroll_frame(previous, retakes.callback(), 2, sleeper, log);
        ASSERT_TRUE(settled.ok());
        EXPECT_EQ(tag_of(*settled), 0);
        EXPECT_EQ(retakes.calls, 3);
    }
    {
        SCOPED_TRACE("content known to be at its end: no pause for a late repaint");
        Retakes retakes;
        // The third take is a spare: an unwanted extra capture would succeed and be caught by the
        // call count. The final `true` argument is what suppresses it.
        retakes.takes = {previous, previous, previous};
        base::FakeSleeper sleeper;
        FakeScrollLog log;
        Result<Frame> settled =
            settle_scroll_frame(previous, retakes.callback(), 2, sleeper, log, true);
        ASSERT_TRUE(settled.ok());
        EXPECT_EQ(retakes.calls, 2);
        EXPECT_EQ(sleeper.sleeps, (std::vector<milliseconds>{milliseconds(16), milliseconds(16)}));
    }
}

// An error ends the settling at whatever stage it occurs and is passed on unchanged, even when an
// earlier take had already succeeded.
TEST(SettleScrollFrame, AFailedTakeIsTheError) {
    const Frame previous = shot(3, 0, true, 0);
    {
        SCOPED_TRACE("second take of an unchanged frame");
        Retakes retakes;
        retakes.takes = {previous, previous, fail("Failed to capture screen: display gone")};
        base::FakeSleeper sleeper;
        FakeScrollLog log;
        Result<Frame> settled = settle_scroll_frame(previous, retakes.callback(), 2, sleeper, log);
        ASSERT_FALSE(settled.ok());
        EXPECT_EQ(settled.error(), "Failed to capture screen: display gone");
        EXPECT_EQ(retakes.calls, 3);
    }
    {
        SCOPED_TRACE("second soft retry");
        Retakes retakes;
        // Fifteen polls, then a retake that is still soft, then the failing one: 15 + 2 = 17
        // calls.
        retakes.restless_then(shot(1, 0, false, 1));
        retakes.takes.push_back(shot(1, 0, false, 2));
        retakes.takes.push_back(fail("Failed to capture screen: timeout"));
        base::FakeSleeper sleeper;
        FakeScrollLog log;
        Result<Frame> settled = settle_scroll_frame(previous, retakes.callback(), 2, sleeper, log);
        ASSERT_FALSE(settled.ok());
        EXPECT_EQ(settled.error(), "Failed to capture screen: timeout");
        EXPECT_EQ(retakes.calls, 17);
    }
    {
        SCOPED_TRACE("a poll");
        Retakes retakes;
        retakes.takes = {shot(1, 0, false, 2), fail("Failed to capture screen: gone")};
        base::FakeSleeper sleeper;
        FakeScrollLog log;
        Result<Frame> settled = settle_scroll_frame(previous, retakes.callback(), 2, sleeper, log);
        ASSERT_FALSE(settled.ok());
        EXPECT_EQ(settled.error(), "Failed to capture screen: gone");
    }
}

}  // namespace
}  // namespace tarn::scrolling
