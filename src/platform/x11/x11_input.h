#pragma once

#include <memory>

#include "platform/input.h"
#include "platform/x11/x11_connection.h"

namespace tarn::platform::x11 {

// Input through the XTest extension on a connection of its own.
class X11Input final : public Input {
  public:
    // Fails when there is no display or the server lacks XTest.
    static Result<std::unique_ptr<Input>> open();
    ~X11Input() override;

    Status move_pointer(int32_t x, int32_t y) override;
    Status press_left_button() override;
    Status release_left_button() override;
    Status press_down_arrow() override;
    Status release_down_arrow() override;
    Status press_up_arrow() override;
    Status release_up_arrow() override;
    Status scroll_wheel_down() override;
    Status scroll_wheel_up() override;

  private:
    explicit X11Input(Connection connection) : connection_(std::move(connection)) {}
    Status send_button(unsigned button, bool press);
    Status send_key(unsigned long keysym, bool press);
    Status click_button(unsigned button, bool& held);

    Connection connection_;
    bool left_button_held_ = false;
    bool down_arrow_held_ = false;
    bool up_arrow_held_ = false;
    bool wheel_button_held_ = false;
    bool wheel_up_button_held_ = false;
};

}  // namespace tarn::platform::x11
