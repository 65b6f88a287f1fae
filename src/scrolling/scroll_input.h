#pragma once

#include <cstdint>
#include <memory>

#include "base/clock.h"
#include "base/result.h"
#include "platform/input.h"
#include "platform/screen.h"

namespace tarn::scrolling {

// The input a capture sends its window: a click at the focus point, then steps down or up by
// the Down and Up Arrow keys or by the wheel at that point. Dropped, it lets go of anything
// still held down.
class ScrollInput {
  public:
    ScrollInput(std::unique_ptr<platform::Input> input, platform::ScreenPoint focus,
                base::Sleeper& sleeper, bool use_wheel);

    // Moves the pointer to the focus point and clicks there, with the pauses the window needs
    // to take the focus.
    Status focus_click();

    // Brings the pointer back to the focus point; before the wheel, waits for it to arrive,
    // since the wheel goes to the window under the pointer.
    Status point_at_target();

    // In the current mode, without a pause between the steps: the window takes them in order,
    // and the settling that follows waits for it to have drawn them all.
    Status steps_down(uint32_t steps);
    Status steps_up(uint32_t steps);

    bool uses_wheel() const { return use_wheel_; }
    void switch_to_wheel() { use_wheel_ = true; }
    // As the log names it: "Wheel" or "DownArrow".
    const char* mode_name() const { return use_wheel_ ? "Wheel" : "DownArrow"; }

  private:
    Status step(bool down);

    std::unique_ptr<platform::Input> input_;
    platform::ScreenPoint focus_;
    base::Sleeper& sleeper_;
    bool use_wheel_;
};

}  // namespace tarn::scrolling
