#pragma once

#include <chrono>
#include <memory>

#include "base/result.h"
#include "platform/accessibility.h"

namespace tarn::platform::atspi {

// The accessibility bus through libatspi. libatspi keeps process-wide state bound to the
// default main context, so it lives in a process of its own (the accessibility helper) and is
// used from that process's one thread.
class AtspiAccessibility final : public Accessibility {
  public:
    // `call_timeout` bounds every single bus call; an application that does not answer costs
    // no more than that. Fails when the accessibility bus cannot be reached.
    static Result<std::unique_ptr<AtspiAccessibility>> connect(
        std::chrono::milliseconds call_timeout);
    ~AtspiAccessibility() override;

    Result<std::vector<std::unique_ptr<AccessibleElement>>> windows_of_process(
        uint32_t process_id) override;

  private:
    AtspiAccessibility() = default;
};

}  // namespace tarn::platform::atspi
