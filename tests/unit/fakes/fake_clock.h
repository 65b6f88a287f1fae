#pragma once

#include <chrono>
#include <vector>

#include "base/clock.h"

namespace tarn::base {

// Time stands still until advance(); both clocks move together.
class FakeClock final : public Clock {
  public:
    std::chrono::steady_clock::time_point now() override { return steady_; }
    std::chrono::system_clock::time_point wall_now() override { return wall_; }

    void advance(std::chrono::nanoseconds by) {
        steady_ += by;
        wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(by);
    }

  private:
    // Away from zero so code that treats a zero time point as "unset" is not fooled.
    std::chrono::steady_clock::time_point steady_{std::chrono::hours(1)};
    std::chrono::system_clock::time_point wall_{
        std::chrono::sys_days{std::chrono::year{2024} / 1 / 15}};
};

// Returns at once, recording each request; advances the linked clock if there is one.
class FakeSleeper final : public Sleeper {
  public:
    explicit FakeSleeper(FakeClock* clock = nullptr) : clock_(clock) {}

    void sleep_for(std::chrono::milliseconds duration) override {
        sleeps.push_back(duration);
        if (clock_ != nullptr) clock_->advance(duration);
    }

    std::vector<std::chrono::milliseconds> sleeps;

  private:
    FakeClock* clock_;
};

}  // namespace tarn::base
