#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/result.h"

namespace tarn::platform {

// Simulated pointer and keyboard input, as if the user did it. A handle releases, when dropped,
// every key and button it still holds down.
class Input {
  public:
    virtual ~Input() = default;

    // An absolute position in the virtual desktop's pixels.
    virtual Status move_pointer(int32_t x, int32_t y) = 0;
    virtual Status press_left_button() = 0;
    virtual Status release_left_button() = 0;
    // Goes to the window with the keyboard focus.
    virtual Status press_down_arrow() = 0;
    virtual Status release_down_arrow() = 0;
    virtual Status press_up_arrow() = 0;
    virtual Status release_up_arrow() = 0;
    // One notch toward the user; goes to the window under the pointer.
    virtual Status scroll_wheel_down() = 0;
    // One notch away from the user.
    virtual Status scroll_wheel_up() = 0;
};

// Opens a new input handle.
using InputFactory = std::function<Result<std::unique_ptr<Input>>()>;

}  // namespace tarn::platform
