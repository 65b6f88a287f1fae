#include "scrolling/scroll_capture_loop.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "base/format.h"
#include "scrolling/frame_tests.h"
#include "scrolling/right_trim.h"
#include "scrolling/scroll_fractions.h"
#include "scrolling/scroll_frame_capture.h"

namespace tarn::scrolling {
namespace {

using std::chrono::milliseconds;

constexpr uint32_t kLargestSide = 10000;
constexpr uint32_t kPixelsPerInputStep = 40;
constexpr milliseconds kAfterFocusMove{60};
constexpr milliseconds kAfterFocusClick{180};
constexpr milliseconds kAfterPassMove{40};
constexpr milliseconds kAfterInputStep{8};
constexpr milliseconds kSettle{240};

Status with_prefix(Status status, const char* prefix) {
    if (status) return status;
    return fail(fmt::format("{}: {}", prefix, status.error()));
}

}  // namespace

Result<ScrollCaptureResult> start_scroll_capture(const ScrollCaptureConfig& config, int32_t x,
                                                 int32_t y, uint32_t width, uint32_t height,
                                                 uint32_t max_frames, ScrollCaptureDeps& deps) {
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
    const int32_t focus_x = clamp_i32(int64_t{x} + width / 2);
    const int32_t focus_y = clamp_i32(int64_t{y} + height / 3);
    if (auto moved = with_prefix(input->move_pointer(focus_x, focus_y), "Failed to move mouse");
        !moved) {
        return std::move(moved).take_error();
    }
    deps.sleeper.sleep_for(kAfterFocusMove);
    if (auto pressed = with_prefix(input->press_left_button(), "Failed to press mouse"); !pressed) {
        return std::move(pressed).take_error();
    }
    if (auto released = with_prefix(input->release_left_button(), "Failed to release mouse");
        !released) {
        return std::move(released).take_error();
    }
    deps.sleeper.sleep_for(kAfterFocusClick);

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

    Composite composite{previous, 1};
    const uint32_t target_scroll =
        truncated_fraction(previous.height, config.target_scroll_fraction);
    const uint32_t input_steps = std::max(1u, target_scroll / kPixelsPerInputStep);
    const char* input_mode = config.use_wheel ? "Wheel" : "DownArrow";
    log.line(
        fmt::format("[capture/scrolling/config] viewport={}x{} target_scroll={}px input_mode={} "
                    "input_steps={} right_trim={} fallback_overlap={:.0f}%",
                    previous.width, previous.height, target_scroll, input_mode, input_steps,
                    right_trim, config.fallback_overlap_fraction * 100.0f));

    const RetakeFrame retake = [&]() -> Result<Frame> {
        auto frame = capture_scroll_frame(deps.screen, x, y, width, height, log);
        if (!frame) return std::move(frame).take_error();
        return apply_right_trim(std::move(frame).value(), right_trim);
    };

    bool unchanged_mark = false;
    for (uint32_t n = 1; n < max_frames;) {
        const uint32_t k = n;
        log.debug_line(fmt::format("\n--- Frame {} ---", k));
        if (auto moved = with_prefix(input->move_pointer(focus_x, focus_y), "Failed to move mouse");
            !moved) {
            return std::move(moved).take_error();
        }
        deps.sleeper.sleep_for(kAfterPassMove);
        log.line(fmt::format(
            "[capture/scrolling/frame {}] target_scroll={}px input_mode={} input_steps={} trim={}",
            k, target_scroll, input_mode, input_steps, right_trim));
        ++n;

        for (uint32_t step = 0; step < input_steps; ++step) {
            if (config.use_wheel) {
                if (auto scrolled =
                        with_prefix(input->scroll_wheel_down(), "Failed to scroll target app");
                    !scrolled) {
                    return std::move(scrolled).take_error();
                }
            } else {
                if (auto pressed =
                        with_prefix(input->press_down_arrow(), "Failed to press arrow down");
                    !pressed) {
                    return std::move(pressed).take_error();
                }
                if (auto released =
                        with_prefix(input->release_down_arrow(), "Failed to release arrow down");
                    !released) {
                    return std::move(released).take_error();
                }
            }
            deps.sleeper.sleep_for(kAfterInputStep);
        }
        deps.sleeper.sleep_for(kSettle);

        auto taken = retake();
        if (!taken) return std::move(taken).take_error();
        auto settled =
            settle_scroll_frame(previous, std::move(taken).value(), retake, k, deps.sleeper, log);
        if (!settled) return std::move(settled).take_error();
        Frame current = std::move(settled).value();
        log.debug_image(fmt::format("scroll_frame_{:02}", k), current);

        const FrameVerdict verdict = scroll_frame_verdict(previous, current, unchanged_mark);
        if (verdict == FrameVerdict::end) break;
        if (verdict == FrameVerdict::skip) {
            unchanged_mark = true;
            continue;
        }
        const StitchOutcome outcome =
            stitch_scroll_frame(composite, previous, std::move(current), k, config, log);
        if (outcome == StitchOutcome::height_limit_passed) break;
        unchanged_mark = outcome == StitchOutcome::no_unique_rows;
    }

    return encode_scroll_png(composite, log);
}

}  // namespace tarn::scrolling
