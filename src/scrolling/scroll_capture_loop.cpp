#include "scrolling/scroll_capture_loop.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <new>
#include <optional>

#include "base/format.h"
#include "scrolling/fixed_bands.h"
#include "scrolling/frame_tests.h"
#include "scrolling/right_trim.h"
#include "scrolling/row_signatures.h"
#include "scrolling/scroll_fractions.h"
#include "scrolling/scroll_frame_capture.h"
#include "scrolling/scroll_steps.h"

namespace tarn::scrolling {
namespace {

using std::chrono::milliseconds;

constexpr uint32_t kLargestSide = 10000;
// What one input step is taken to scroll until a pass has measured it.
constexpr double kAssumedPixelsPerStep = 40.0;
constexpr milliseconds kAfterFocusMove{60};
constexpr milliseconds kAfterFocusClick{180};
constexpr milliseconds kAfterPassMove{40};
// A busy window may draw a scroll, or finish drawing one, well after its frame looked at rest:
// a frame that shows no movement, or no overlap, is looked at once more after this pause.
constexpr milliseconds kSecondLookWait{500};

Status with_prefix(Status status, const char* prefix) {
    if (status) return status;
    return fail(fmt::format("{}: {}", prefix, status.error()));
}

Result<ScrollCaptureResult> run_scroll_capture(const ScrollCaptureConfig& config, int32_t x,
                                               int32_t y, uint32_t width, uint32_t height,
                                               uint32_t max_frames, ScrollCaptureDeps& deps,
                                               std::optional<platform::ScreenPoint> click) {
    ScrollLog& log = deps.log;
    log.debug_line(
        fmt::format("start_scroll_capture: x={}, y={}, width={}, height={}", x, y, width, height));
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
    // Dropped on every way out, which lets go of anything still held down.
    std::unique_ptr<platform::Input> input = std::move(opened).value();

    // Summed in 64 bits and kept in the i32 range: a corner near the end of the range must not
    // wrap the click to the far side of the desktop.
    const auto clamp_i32 = [](int64_t value) {
        return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    };
    // The click lands on what the user pointed at, never on a link or button elsewhere.
    const int32_t focus_x =
        click ? clamp_i32(std::clamp<int64_t>(click->x, x, int64_t{x} + width - 1))
              : clamp_i32(int64_t{x} + width / 2);
    const int32_t focus_y =
        click ? clamp_i32(std::clamp<int64_t>(click->y, y, int64_t{y} + height - 1))
              : clamp_i32(int64_t{y} + height / 3);
    const auto point_at_target = [&]() -> Status {
        return with_prefix(input->move_pointer(focus_x, focus_y), "Failed to move mouse");
    };
    if (auto moved = point_at_target(); !moved) return std::move(moved).take_error();
    deps.sleeper.sleep_for(kAfterFocusMove);
    if (auto pressed = with_prefix(input->press_left_button(), "Failed to press mouse"); !pressed) {
        return std::move(pressed).take_error();
    }
    if (auto released = with_prefix(input->release_left_button(), "Failed to release mouse");
        !released) {
        return std::move(released).take_error();
    }
    deps.sleeper.sleep_for(kAfterFocusClick);

    // The window the click went to: every pass checks that the input still reaches it.
    std::optional<uint32_t> target;
    if (deps.windows != nullptr) {
        if (auto at = deps.windows->window_at(focus_x, focus_y); at && *at) target = **at;
    }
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
    const uint32_t right_trim = detect_right_trim(*first, log);
    Frame previous = apply_right_trim(std::move(first).value(), right_trim);

    log.debug_line(fmt::format("Captured first frame: {}x{} (requested {}x{})", previous.width,
                               previous.height, width, height));
    log.debug_image("scroll_frame_00", previous);
    log.debug_record(
        fmt::format("capture_start x={} y={} width={} height={} actual_width={} actual_height={}",
                    x, y, width, height, previous.width, previous.height));

    Composite composite = start_composite(previous);
    bool use_wheel = config.use_wheel;
    const auto input_mode = [&] { return use_wheel ? "Wheel" : "DownArrow"; };
    log.line(fmt::format(
        "[capture/scrolling/config] viewport={}x{} target_scroll={}px input_mode={} right_trim={}",
        previous.width, previous.height,
        truncated_fraction(previous.height, config.target_scroll_fraction), input_mode(),
        right_trim));

    const RetakeFrame retake = [&]() -> Result<Frame> {
        auto frame = capture_scroll_frame(deps.screen, x, y, width, height, log);
        if (!frame) return std::move(frame).take_error();
        return apply_right_trim(std::move(frame).value(), right_trim);
    };
    const auto send_steps = [&](uint32_t steps) -> Status {
        for (uint32_t step = 0; step < steps; ++step) {
            if (use_wheel) {
                if (auto scrolled =
                        with_prefix(input->scroll_wheel_down(), "Failed to scroll target app");
                    !scrolled) {
                    return scrolled;
                }
            } else {
                if (auto pressed =
                        with_prefix(input->press_down_arrow(), "Failed to press arrow down");
                    !pressed) {
                    return pressed;
                }
                if (auto released =
                        with_prefix(input->release_down_arrow(), "Failed to release arrow down");
                    !released) {
                    return released;
                }
            }
        }
        // No pause between the steps: the window takes them in order, and the settling that
        // follows waits for it to have drawn them all.
        return {};
    };

    // Whether the content still moves back up one step: a window standing at its end does, one
    // that stopped answering does not. Scrolled down again afterwards.
    const auto scrolls_back_up = [&](uint32_t k, const Frame& at_rest) -> Result<bool> {
        if (auto moved = point_at_target(); !moved) return std::move(moved).take_error();
        if (use_wheel) {
            deps.sleeper.sleep_for(kAfterPassMove);
            if (auto scrolled =
                    with_prefix(input->scroll_wheel_up(), "Failed to scroll target app");
                !scrolled) {
                return std::move(scrolled).take_error();
            }
        } else {
            if (auto pressed = with_prefix(input->press_up_arrow(), "Failed to press arrow up");
                !pressed) {
                return std::move(pressed).take_error();
            }
            if (auto released =
                    with_prefix(input->release_up_arrow(), "Failed to release arrow up");
                !released) {
                return std::move(released).take_error();
            }
        }
        auto settled = settle_scroll_frame(at_rest, retake, k, deps.sleeper, log);
        if (!settled) return std::move(settled).take_error();
        const FixedBands still = detect_fixed_bands(at_rest, *settled);
        const bool moved = settled->height != at_rest.height ||
                           uint64_t{still.top} + still.bottom < settled->height;
        if (moved) {
            if (auto sent = send_steps(1); !sent) return std::move(sent).take_error();
        }
        return moved;
    };

    // Until a pass has moved the content, a step's size is a guess: the first pass sends one
    // step and measures it, so any step size keeps the frames overlapping.
    double pixels_per_step = kAssumedPixelsPerStep;
    StepLength step_length;
    bool measured = false;
    bool tried_wheel = use_wheel;
    bool unchanged_mark = false;
    bool last_move_full = false;
    bool last_move_short = false;
    double wobble = 0.0;
    uint32_t scrolling_rows = previous.height;
    ScrollStop stop = ScrollStop::frame_limit;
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
        if (auto moved = point_at_target(); !moved) return std::move(moved).take_error();
        // The wheel goes to the window under the pointer: let it arrive there first.
        if (use_wheel) deps.sleeper.sleep_for(kAfterPassMove);
        const uint32_t target_scroll =
            truncated_fraction(scrolling_rows, config.target_scroll_fraction);
        uint32_t steps = 1;
        if (measured) steps = step_length.steps_toward(target_scroll, scrolling_rows);
        log.line(fmt::format(
            "[capture/scrolling/frame {}] target_scroll={}px input_mode={} input_steps={} trim={}",
            k, target_scroll, input_mode(), steps, right_trim));
        ++n;

        const auto scroll_and_look = [&](uint32_t step_count) -> Result<StitchStep> {
            if (auto sent = send_steps(step_count); !sent) return std::move(sent).take_error();
            // After a scroll shorter than asked for the content is at its end: a still frame is
            // what it shows, not a window that has not drawn yet.
            auto settled = settle_scroll_frame(previous, retake, k, deps.sleeper, log,
                                               measured && last_move_short);
            if (!settled) return std::move(settled).take_error();
            log.debug_image(fmt::format("scroll_frame_{:02}", k), *settled);
            // Before a pass has measured a step, its size is a guess that settles nothing.
            std::optional<uint32_t> expected;
            if (measured) expected = static_cast<uint32_t>(step_count * pixels_per_step);
            const auto compare = [&](Frame current) {
                if (same_pixels(previous, current)) {
                    return StitchStep{StitchOutcome::no_unique_rows, 0};
                }
                return stitch_scroll_frame(composite, previous, std::move(current), k, expected,
                                           log);
            };
            StitchStep step = compare(std::move(settled).value());
            // An end or a lost overlap is only believed when a second look, after a pause, shows
            // it too: each stops the capture, and a busy window shows either while it is still
            // drawing. A frame that has changed by then is let come to rest first.
            bool looked_still_again = false;
            bool looked_overlap_again = false;
            for (;;) {
                const bool still = step.outcome == StitchOutcome::no_unique_rows && step.shift == 0;
                const bool lost = step.outcome == StitchOutcome::no_reliable_overlap;
                if (still && !looked_still_again) {
                    looked_still_again = true;
                } else if (lost && !looked_overlap_again) {
                    looked_overlap_again = true;
                } else {
                    return step;
                }
                log.debug_line(fmt::format("Frame {} {}; looking again after a pause...", k,
                                           still ? "shows no movement" : "has no overlap"));
                deps.sleeper.sleep_for(kSecondLookWait);
                auto again = retake();
                if (!again) return std::move(again).take_error();
                if (!same_pixels(previous, *again)) {
                    again = settle_scroll_frame(previous, retake, k, deps.sleeper, log, true);
                    if (!again) return std::move(again).take_error();
                }
                log.debug_image(fmt::format("scroll_frame_{:02}_again", k), *again);
                step = compare(std::move(again).value());
            }
        };
        auto looked = scroll_and_look(steps);
        if (!looked) return std::move(looked).take_error();
        StitchStep step = *looked;
        const auto stood_still = [&] {
            return step.outcome == StitchOutcome::no_unique_rows && step.shift == 0;
        };
        if (!measured && stood_still() && !tried_wheel) {
            // The Down Arrow moved nothing, or moved a selection or a caret inside the view:
            // the wheel, at the focus point, scrolls the view itself.
            log.line(step.changed_in_place ? "[capture/scrolling] the Down Arrow changed the view "
                                             "without scrolling it; trying the wheel"
                                           : "[capture/scrolling] the Down Arrow moved nothing; "
                                             "trying the wheel");
            tried_wheel = true;
            use_wheel = true;
            if (auto moved = point_at_target(); !moved) return std::move(moved).take_error();
            deps.sleeper.sleep_for(kAfterPassMove);
            steps = 1;
            looked = scroll_and_look(steps);
            if (!looked) return std::move(looked).take_error();
            step = *looked;
        }
        if (!measured && stood_still()) {
            return fail(
                "The window did not scroll: neither the Down Arrow key nor the mouse wheel moved "
                "its content");
        }

        if (step.outcome == StitchOutcome::no_reliable_overlap) {
            stop = ScrollStop::no_reliable_overlap;
            break;
        }
        if (step.outcome == StitchOutcome::ambiguous_shift) {
            stop = ScrollStop::ambiguous_shift;
            break;
        }
        if (step.outcome == StitchOutcome::out_of_memory) {
            stop = ScrollStop::out_of_memory;
            break;
        }
        if (stood_still()) {
            // At rest after a full scroll: the end of a document whose last scroll was exactly
            // a step, or a window that stopped answering. Only the first still goes back up.
            if (last_move_full && !unchanged_mark) {
                auto answered = scrolls_back_up(k, previous);
                if (!answered) return std::move(answered).take_error();
                if (*answered) {
                    log.line(
                        "[capture/scrolling] the window still scrolls back up: it stood at "
                        "its end");
                    stop = ScrollStop::reached_end;
                    break;
                }
            }
            // At rest after a scroll shorter than asked for (the content's end), or after a pass
            // without new rows.
            if (unchanged_mark || last_move_short) {
                stop = last_move_full ? ScrollStop::stopped_moving : ScrollStop::reached_end;
                break;
            }
            unchanged_mark = true;
            continue;
        }
        // A scroll shorter than asked for shows the content's end; a full one does not.
        // Within the wobble the earlier full scrolls showed, a scroll is as long as asked.
        const double asked = steps * pixels_per_step;
        last_move_full = measured && step.shift + wobble >= asked;
        last_move_short = measured && !last_move_full;
        if (last_move_full) wobble = std::max(wobble, asked - step.shift);
        pixels_per_step = static_cast<double>(step.shift) / steps;
        step_length.note(steps, step.shift);
        measured = true;
        if (step.scrolling_rows != 0) scrolling_rows = step.scrolling_rows;
        if (step.outcome == StitchOutcome::height_limit_passed) {
            stop = ScrollStop::height_limit;
            break;
        }
        unchanged_mark = step.outcome == StitchOutcome::no_unique_rows;
    }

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
        return fail("The scrolling capture ran out of memory");
    }
}

}  // namespace tarn::scrolling
