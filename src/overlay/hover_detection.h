#pragma once

#include <cstdint>

namespace tarn::overlay {

// Follows the cursor for a region session once all its overlays are ready and reports the
// elements beneath it; element detection provides the real one.
class HoverDetection {
  public:
    virtual ~HoverDetection() = default;
    // Called at most once per session; runs until the session number moves on.
    virtual void start(uint64_t session) = 0;
};

// Hover detection left off.
class NoHoverDetection final : public HoverDetection {
  public:
    void start(uint64_t) override {}
};

}  // namespace tarn::overlay
