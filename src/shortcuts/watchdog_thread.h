#pragma once

#include <memory>

#include "base/result.h"
#include "shortcuts/watchdog.h"

namespace tarn::shortcuts {

// Runs the watchdog on a thread of its own while this object lives. Destruction wakes the
// thread from its wait and joins it, so the thread never outlives the service it registers with.
class WatchdogThread {
  public:
    // Fails with "failed to spawn thread".
    static Result<std::unique_ptr<WatchdogThread>> start(RegistrationContext context,
                                                         RecordEvent record);
    ~WatchdogThread();
    WatchdogThread(const WatchdogThread&) = delete;
    WatchdogThread& operator=(const WatchdogThread&) = delete;

  private:
    struct State;
    explicit WatchdogThread(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace tarn::shortcuts
