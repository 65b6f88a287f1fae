/*
 * Sends a capture's pointer moves, focus click and scroll steps through the one platform::Input it
 * owns. A failed event ends the call at once, so the rest of its sequence is not sent, and the
 * error text gains a prefix naming the action. Both step loops go through step, which looks at the
 * wheel flag each time, so switch_to_wheel takes effect from the next step on.
 */
#include "scrolling/scroll_input.h"

#include <chrono>

#include "base/format.h"

namespace tarn::scrolling {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kAfterFocusMove{60};
constexpr milliseconds kAfterFocusClick{180};
constexpr milliseconds kAfterPassMove{40};

Status with_prefix(Status status, const char* prefix) {
    if (status) return status;
    return fail(fmt::format("{}: {}", prefix, status.error()));
}

}  // namespace

ScrollInput::ScrollInput(std::unique_ptr<platform::Input> input, platform::ScreenPoint focus,
                         base::Sleeper& sleeper, bool use_wheel)
    : input_(std::move(input)), focus_(focus), sleeper_(sleeper), use_wheel_(use_wheel) {}

Status ScrollInput::focus_click() {
    if (auto moved = with_prefix(input_->move_pointer(focus_.x, focus_.y), "Failed to move mouse");
        !moved) {
        return moved;
    }
    // The pointer gets time to arrive before the button goes down, and the longer pause after the
    // release keeps the first scroll step from following the click immediately.
    sleeper_.sleep_for(kAfterFocusMove);
    if (auto pressed = with_prefix(input_->press_left_button(), "Failed to press mouse");
        !pressed) {
        return pressed;
    }
    if (auto released = with_prefix(input_->release_left_button(), "Failed to release mouse");
        !released) {
        return released;
    }
    sleeper_.sleep_for(kAfterFocusClick);
    return {};
}

Status ScrollInput::point_at_target() {
    if (auto moved = with_prefix(input_->move_pointer(focus_.x, focus_.y), "Failed to move mouse");
        !moved) {
        return moved;
    }
    // Arrow keys go to the window with the focus, wherever the pointer is, so key mode skips the
    // wait.
    if (use_wheel_) sleeper_.sleep_for(kAfterPassMove);
    return {};
}

Status ScrollInput::steps_down(uint32_t steps) {
    for (uint32_t i = 0; i < steps; ++i) {
        // Steps sent before a failure stay sent, and their number is not reported. Zero steps
        // succeed without sending anything.
        if (auto sent = step(true); !sent) return sent;
    }
    return {};
}

Status ScrollInput::steps_up(uint32_t steps) {
    for (uint32_t i = 0; i < steps; ++i) {
        if (auto sent = step(false); !sent) return sent;
    }
    return {};
}

Status ScrollInput::step(bool down) {
    if (use_wheel_) {
        return with_prefix(down ? input_->scroll_wheel_down() : input_->scroll_wheel_up(),
                           "Failed to scroll target app");
    }
    // A key step is a press and its release, so three steps are three separate key strokes rather
    // than one held key. A wheel step is a single event.
    if (auto pressed =
            with_prefix(down ? input_->press_down_arrow() : input_->press_up_arrow(),
                        down ? "Failed to press arrow down" : "Failed to press arrow up");
        !pressed) {
        return pressed;
    }
    return with_prefix(down ? input_->release_down_arrow() : input_->release_up_arrow(),
                       down ? "Failed to release arrow down" : "Failed to release arrow up");
}

}  // namespace tarn::scrolling
