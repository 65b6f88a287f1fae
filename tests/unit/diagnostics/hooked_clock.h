#pragma once

#include <functional>
#include <utility>

#include "fakes/fake_clock.h"

namespace tarn::diagnostics::testing {

// A fake clock that runs a one-shot action inside its next monotonic reading, which lets a test
// act while the code under test is in the middle of its work (holding its lock, for instance).
class HookedClock final : public base::Clock {
  public:
    std::chrono::steady_clock::time_point now() override {
        if (auto action = std::exchange(on_next_now, nullptr)) action();
        return fake.now();
    }
    std::chrono::system_clock::time_point wall_now() override { return fake.wall_now(); }

    base::FakeClock fake;
    std::function<void()> on_next_now;
};

}  // namespace tarn::diagnostics::testing
