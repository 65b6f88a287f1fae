/*
 * Backs the clock and sleeper interfaces with the standard library's clocks and a sleep that
 * blocks the calling thread.
 */
#include "base/clock.h"

#include <thread>

namespace tarn::base {

std::chrono::steady_clock::time_point SystemClock::now() {
    return std::chrono::steady_clock::now();
}

std::chrono::system_clock::time_point SystemClock::wall_now() {
    return std::chrono::system_clock::now();
}

void ThreadSleeper::sleep_for(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

}  // namespace tarn::base
