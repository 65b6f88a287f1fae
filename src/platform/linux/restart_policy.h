// When the launcher starts the program proper again after it ended by itself.
#pragma once

#include <chrono>
#include <deque>
#include <optional>

namespace tarn::platform::linux_desktop {

// How one run of the program proper ended.
struct ProgramEnd {
    // An exit code, or the number of the signal that ended it.
    bool by_signal = false;
    int number = 0;
    // The launcher passed it an end request (SIGTERM, SIGINT, SIGHUP) before it ended.
    bool asked_to_end = false;
    std::chrono::steady_clock::duration ran_for{};
};

struct RestartLimits {
    // The wait before the first restart, doubled for each run that ends soon after its start.
    std::chrono::milliseconds first_delay{250};
    std::chrono::milliseconds longest_delay{4000};
    // A run this long starts the back-off afresh.
    std::chrono::steady_clock::duration steady_run = std::chrono::seconds(60);
    // At most this many restarts within `window`; past them the program stays ended. Enough for
    // a minute of web processes that die as they start, each of which can take the program down.
    int most_restarts = 30;
    std::chrono::steady_clock::duration window = std::chrono::minutes(5);
};

// Only a run that something other than an end request killed is restarted: every exit of its own
// (a quit, a start-up failure, a failed restart after an update) is meant, and an update's restart
// stays the same process. Restarts back off and stop at the limit.
class RestartPolicy {
  public:
    explicit RestartPolicy(RestartLimits limits = {}) : limits_(limits) {}

    // The wait before the restart, or nothing when the program stays ended.
    std::optional<std::chrono::milliseconds> restart_after(
        const ProgramEnd& end, std::chrono::steady_clock::time_point now);

  private:
    RestartLimits limits_;
    int quick_ends_ = 0;
    std::deque<std::chrono::steady_clock::time_point> restarts_;
};

// The exit code the launcher ends with for the program's end, as a shell reports it.
int exit_code_of(const ProgramEnd& end);

}  // namespace tarn::platform::linux_desktop
