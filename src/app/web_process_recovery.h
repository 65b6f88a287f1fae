#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace tarn::app {

// The title and text of the message box that tells the user the pages stay closed.
inline constexpr const char* kPagesGivenUpTitle = "Window stopped working";
std::string pages_given_up_text(int losses);

// When the pages' web process has ended, whether and when to give the pages a new one: after a
// pause that doubles with each loss in a row, and not at all once losses keep coming right after
// each renewal, which only spends the machine (and a process killed while it starts can take the
// engine, and the program, with it). A process that lived a while ends the run of losses.
// Not thread-safe: the main thread's.
class WebProcessRecovery {
  public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds kFirstPause{250};
    static constexpr std::chrono::seconds kSettled{30};
    // The loss that makes a run this long is answered with no renewal.
    static constexpr int kMostLossesInARow = 5;

    struct Step {
        // Renew after `pause`; else the pages stay closed.
        bool renew = false;
        std::chrono::milliseconds pause{0};
        // Only for the loss that ends the renewals: the user is told once.
        bool tell_user = false;
        int losses_in_a_row = 0;

        bool operator==(const Step&) const = default;
    };

    Step on_loss(Clock::time_point now);
    // The pages were given their new process at `now`.
    void renewed(Clock::time_point now);

  private:
    int losses_in_a_row_ = 0;
    std::optional<Clock::time_point> renewed_at_;
    bool given_up_ = false;
};

}  // namespace tarn::app
