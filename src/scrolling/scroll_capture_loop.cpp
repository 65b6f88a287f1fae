/*
 * Scrolls a window pass by pass and stitches the captured frames into one tall PNG.
 * run_scroll_capture clicks for focus, takes a first frame that fixes the right trim, then loops:
 * look for a reason to stop, scroll, stitch, judge the outcome. The composite, the previous frame
 * and the pace carry over from pass to pass, and the measured pace sets the next step count.
 * Failed captures and inputs return an error without a picture, while a stop reason leaves the
 * loop and still encodes the rows gathered. start_scroll_capture turns exhausted memory into such
 * an error.
 */
#include "scrolling/scroll_capture_loop.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>

#include "base/format.h"
#include "scrolling/end_probe.h"
#include "scrolling/pass_look.h"
#include "scrolling/right_trim.h"
#include "scrolling/scroll_fractions.h"
#include "scrolling/scroll_frame_capture.h"
#include "scrolling/scroll_input.h"
#include "scrolling/scroll_pace.h"
#include "scrolling/stop_rules.h"
#include "scrolling/view_return.h"

namespace tarn::scrolling {
namespace {

constexpr uint32_t kLargestSide = 10000;

Result<ScrollCaptureResult> run_scroll_capture(const ScrollCaptureConfig& config, int32_t x,
                                               int32_t y, uint32_t width, uint32_t height,
                                               uint32_t max_frames, ScrollCaptureDeps& deps,
                                               std::optional<platform::ScreenPoint> click) {
    ScrollLog& log = deps.log;
    log.debug_line(
        fmt::format("start_scroll_capture: x={}, y={}, width={}, height={}", x, y, width, height));
    // A zero side would also put the upper bound of the click clamp below its lower one, which
    // std::clamp does not allow.
    if (width == 0 || height == 0) {
        return fail("Invalid window dimensions: width and height must be greater than 0");
    }
    if (width > kLargestSide || height > kLargestSide) {
        return fail("Invalid window dimensions: too large");
    }

    auto opened = deps.open_input();
    if (!opened) {
        return fail(fmt::format("Failed to initialize input simulation: {}", opened.error()));
    }

    // Summed in 64 bits and kept in the i32 range: a corner near the end of the range must not
    // wrap the click to the far side of the desktop.
    const auto clamp_i32 = [](int64_t value) {
        return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    };
    // The click lands on what the user pointed at, never on a link or button elsewhere.
    const int32_t focus_x =
        click ? clamp_i32(std::clamp<int64_t>(click->x, x, int64_t{x} + width - 1))
              : clamp_i32(int64_t{x} + width / 2);
    // The last row inside is y + height - 1. Without a click, y = 100 and height = 900 give 100 +
    // 300 = 400.
    const int32_t focus_y =
        click ? clamp_i32(std::clamp<int64_t>(click->y, y, int64_t{y} + height - 1))
              : clamp_i32(int64_t{y} + height / 3);
    ScrollInput input(std::move(opened).value(), {focus_x, focus_y}, deps.sleeper,
                      config.use_wheel);
    if (auto clicked = input.focus_click(); !clicked) return std::move(clicked).take_error();

    // The window the click went to: every pass checks that the input still reaches it.
    std::optional<uint32_t> target;
    // The target stays empty without a lookup, or when the lookup fails or finds no window;
    // input_lost then never reports a loss.
    if (deps.windows != nullptr) {
        if (auto at = deps.windows->window_at(focus_x, focus_y); at && *at) target = **at;
    }
    // Asks for the window under the pointer first, then for the focused one. A failed query is no
    // evidence and does not end the capture, but a successful one that finds no window differs
    // from the target and counts as lost.
    const auto input_lost = [&]() -> std::optional<ScrollStop> {
        if (!target) return std::nullopt;
        if (auto pointer = deps.screen.cursor_position(); pointer) {
            auto under = deps.windows->window_at(pointer->x, pointer->y);
            if (under && *under != target) return ScrollStop::pointer_left;
        }
        auto focused = deps.windows->focused_window();
        if (focused && *focused != target) return ScrollStop::focus_lost;
        return std::nullopt;
    };
    const auto cancelled = [&] { return deps.cancelled != nullptr && deps.cancelled->load(); };

    auto first = capture_scroll_frame(deps.screen, x, y, width, height, log);
    if (!first) return std::move(first).take_error();
    // Measured once, on the untrimmed first frame, and kept for the whole capture: a trim found
    // anew for each frame could change the width between frames.
    const uint32_t right_trim = detect_right_trim(*first, log);
    Frame previous = apply_right_trim(std::move(first).value(), right_trim);

    log.debug_line(fmt::format("Captured first frame: {}x{} (requested {}x{})", previous.width,
                               previous.height, width, height));
    log.debug_image("scroll_frame_00", previous);
    log.debug_record(
        fmt::format("capture_start x={} y={} width={} height={} actual_width={} actual_height={}",
                    x, y, width, height, previous.width, previous.height));

    Composite composite = start_composite(previous);
    log.line(fmt::format(
        "[capture/scrolling/config] viewport={}x{} target_scroll={}px input_mode={} right_trim={}",
        previous.width, previous.height,
        truncated_fraction(previous.height, config.target_scroll_fraction), input.mode_name(),
        right_trim));

    // Takes the same rectangle with the same trim again, so each later frame can be laid over the
    // previous one column by column.
    const RetakeFrame retake = [&]() -> Result<Frame> {
        auto frame = capture_scroll_frame(deps.screen, x, y, width, height, log);
        if (!frame) return std::move(frame).take_error();
        return apply_right_trim(std::move(frame).value(), right_trim);
    };

    ScrollPace pace;
    // True from the start in wheel mode, so the change to the wheel below happens at most once and
    // not at all when the wheel is already in use.
    bool tried_wheel = input.uses_wheel();
    // Remembers that the pass before stood still or found no unique rows; judge_still_pass weighs
    // it when the next pass stands still.
    bool unchanged_mark = false;
    // Starts as the full height and shrinks to what a stitch reports, so that fixed headers or
    // footers do not inflate the scroll target.
    uint32_t scrolling_rows = previous.height;
    // Holds when the loop runs out of frames; each break below sets its own reason first.
    ScrollStop stop = ScrollStop::frame_limit;
    // The first frame is already counted, so max_frames = 5 allows four passes. With 0 or 1 the
    // loop is skipped and the picture is the first frame alone.
    for (uint32_t n = 1; n < max_frames;) {
        const uint32_t k = n;
        if (cancelled()) {
            stop = ScrollStop::cancelled;
            break;
        }
        if (auto lost = input_lost()) {
            stop = *lost;
            break;
        }
        log.debug_line(fmt::format("\n--- Frame {} ---", k));
        if (auto pointed = input.point_at_target(); !pointed)
            return std::move(pointed).take_error();
        // A fraction of 0.7 over 1000 scrolling rows asks for about 700 and leaves some 300 as
        // overlap for the stitch.
        const uint32_t target_scroll =
            truncated_fraction(scrolling_rows, config.target_scroll_fraction);
        uint32_t steps = pace.steps_toward(target_scroll, scrolling_rows);
        log.line(fmt::format(
            "[capture/scrolling/frame {}] target_scroll={}px input_mode={} input_steps={} trim={}",
            k, target_scroll, input.mode_name(), steps, right_trim));
        // Counted before the scroll, so a still pass that ends in continue uses up a frame too and
        // the loop stays bounded.
        ++n;

        // Sends the steps and has look_after_pass compare the new view with the previous one. The
        // step count is a parameter because the wheel trial below repeats the pass with a count of
        // its own.
        const auto scroll_and_look = [&](uint32_t step_count) -> Result<StitchStep> {
            if (auto sent = input.steps_down(step_count); !sent)
                return std::move(sent).take_error();
            // Before a pass has measured a step, its size is a guess that settles nothing.
            return look_after_pass(composite, previous, retake, k, pace.expected_shift(step_count),
                                   pace.measured() && pace.last_move_short(), deps.sleeper, log);
        };
        auto looked = scroll_and_look(steps);
        if (!looked) return std::move(looked).take_error();
        StitchStep step = *looked;
        // Only a capture without a measured move may doubt its input method. Once a move has been
        // measured, a view that stands still is judged as a possible end instead.
        if (!pace.measured() && !tried_wheel &&
            (stood_still(step) || step.outcome == StitchOutcome::no_reliable_overlap)) {
            tried_wheel = true;
            input.switch_to_wheel();
            if (stood_still(step)) {
                // The Down Arrow moved nothing, or moved a selection or a caret inside the view:
                // the wheel, at the focus point, scrolls the view itself.
                log.line(step.changed_in_place
                             ? "[capture/scrolling] the Down Arrow changed the view without "
                               "scrolling it; trying the wheel"
                             : "[capture/scrolling] the Down Arrow moved nothing; trying the "
                               "wheel");
            } else {
                // The key went into the window as typing (a terminal jumps to its end on
                // input): the view stands where the previous frame's rows are not. The wheel
                // takes it back there and scrolls on from it.
                log.line(
                    "[capture/scrolling] the Down Arrow moved the view elsewhere; scrolling "
                    "back and trying the wheel");
                // return_to_view needs a frame of where the view stands now, since the frame that
                // showed the jump stayed inside look_after_pass.
                auto jumped = retake();
                if (!jumped) return std::move(jumped).take_error();
                auto back = return_to_view(input, previous, std::move(jumped).value(), retake, k,
                                           deps.sleeper, log);
                if (!back) return std::move(back).take_error();
                if (!*back) {
                    log.line("[capture/scrolling] the view did not come back to where it was");
                    stop = ScrollStop::no_reliable_overlap;
                    break;
                }
                // The frame that came back is stitched like that of any pass, so the way back may
                // already bring new rows.
                step = stitch_scroll_frame(composite, previous, std::move(**back), k, std::nullopt,
                                           log);
            }
            // After a key press that moved nothing, step is unchanged and this holds at once.
            // After a way back it holds only if the returned frame brought no usable move, and
            // only then is the wheel sent once more.
            if (stood_still(step) || step.outcome == StitchOutcome::no_reliable_overlap) {
                if (auto pointed = input.point_at_target(); !pointed) {
                    return std::move(pointed).take_error();
                }
                // A single step keeps the first wheel move small while its size in pixels is still
                // unknown.
                steps = 1;
                looked = scroll_and_look(steps);
                if (!looked) return std::move(looked).take_error();
                step = *looked;
            } else {
                // The way back came down onto the previous frame's rows from below: the
                // wheel's steps are measured on the next pass.
                steps = 0;
            }
        }
        // Reached with the wheel already tried, so both ways of scrolling are used up or the wheel
        // was set from the start. After a measured move the same stillness goes on to
        // judge_still_pass.
        if (!pace.measured() && stood_still(step)) {
            return fail(
                "The window did not scroll: neither the Down Arrow key nor the mouse wheel moved "
                "its content");
        }
        // The height limit is held back here because its step still carries a shift and a row
        // count, which are noted below before the loop ends.
        if (auto ended = stop_for_outcome(step.outcome);
            ended && step.outcome != StitchOutcome::height_limit_passed) {
            stop = *ended;
            break;
        }
        if (stood_still(step)) {
            // The last argument says whether the end has been probed. The first call passes false
            // and may ask for a probe; the second passes true once the probe has found no way back
            // up.
            StillPass verdict = judge_still_pass(pace.last_move_full(), pace.last_move_short(),
                                                 unchanged_mark, false);
            if (verdict == StillPass::probe_end) {
                auto answered = still_scrolls_back(input, previous, retake, k, deps.sleeper, log);
                if (!answered) return std::move(answered).take_error();
                if (*answered) {
                    log.line(
                        "[capture/scrolling] the window still scrolls back up: it stood at "
                        "its end");
                    stop = ScrollStop::reached_end;
                    break;
                }
                verdict = judge_still_pass(pace.last_move_full(), pace.last_move_short(),
                                           unchanged_mark, true);
            }
            if (verdict == StillPass::reached_end || verdict == StillPass::stopped_moving) {
                stop = verdict == StillPass::stopped_moving ? ScrollStop::stopped_moving
                                                            : ScrollStop::reached_end;
                break;
            }
            unchanged_mark = true;
            // Skips the notes below: a still pass has no shift, and counting one would distort the
            // measured step size.
            continue;
        }
        // steps is 0 after a way back, where the shift belongs to no known number of steps and
        // would give pace a false measure.
        if (steps != 0) pace.note_move(steps, step.shift);
        if (step.scrolling_rows != 0) scrolling_rows = step.scrolling_rows;
        if (step.outcome == StitchOutcome::height_limit_passed) {
            stop = ScrollStop::height_limit;
            break;
        }
        // Set anew by each pass that moved, so the mark of an earlier still pass is dropped unless
        // this pass found no unique rows.
        unchanged_mark = step.outcome == StitchOutcome::no_unique_rows;
    }

    // Each stop reason comes through here, so a cancelled capture also yields its picture. The
    // composite is finished with the last frame before it is encoded, or that frame's part would
    // be missing from the PNG.
    finish_composite(composite, previous);
    auto png = encode_scroll_png(composite, log);
    if (!png) return std::move(png).take_error();
    log.line(fmt::format("[capture/scrolling] stop={}", scroll_stop_code(stop)));
    ScrollCaptureResult result;
    result.png = std::move(png).value();
    result.width = composite.image.width;
    result.height = composite.image.height;
    result.frames = composite.frames;
    result.stop = stop;
    return result;
}

}  // namespace

Result<ScrollCaptureResult> start_scroll_capture(const ScrollCaptureConfig& config, int32_t x,
                                                 int32_t y, uint32_t width, uint32_t height,
                                                 uint32_t max_frames, ScrollCaptureDeps& deps,
                                                 std::optional<platform::ScreenPoint> click) {
    // Runs on a worker thread: memory running out anywhere else than in the picture's growth
    // (which ends the capture with its rows) fails this capture, never the program.
    try {
        return run_scroll_capture(config, x, y, width, height, max_frames, deps, click);
    } catch (const std::bad_alloc&) {
        // The locals of run_scroll_capture, frames and composite among them, are destroyed before
        // this runs, so their memory is available again for the message.
        return fail("The scrolling capture ran out of memory");
    }
}

}  // namespace tarn::scrolling
