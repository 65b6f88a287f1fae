#pragma once

#include <cstdint>

#include "platform/window_lookup.h"

namespace tarn::element_detection {

// The window manager's view with the windows of one process left out, as if they were not
// there: the native selector never finds the program's own windows under its pointer.
class OtherProcessWindows final : public platform::WindowLookup {
  public:
    OtherProcessWindows(platform::WindowLookup& lookup, uint32_t hidden_process)
        : lookup_(lookup), hidden_process_(hidden_process) {}

    Result<std::optional<uint32_t>> window_at(int32_t x, int32_t y) override;
    std::optional<uint32_t> root_of(uint32_t window) override;
    std::optional<platform::WindowFacts> facts(uint32_t window) override;
    Result<std::vector<uint32_t>> stacking_top_down() override;
    std::optional<platform::ScreenRect> client_rect(uint32_t window) override;
    Result<std::optional<uint32_t>> focused_window() override;

  private:
    bool hidden(uint32_t window);

    platform::WindowLookup& lookup_;
    uint32_t hidden_process_;
};

}  // namespace tarn::element_detection
