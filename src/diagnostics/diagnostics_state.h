#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/clock.h"
#include "base/poisonable_lock.h"
#include "base/result.h"
#include "diagnostics/counters_file.h"
#include "diagnostics/counters_record.h"
#include "diagnostics/event_kind.h"

namespace tarn::diagnostics {

struct DiagnosticsOptions {
    // "<app local data>/diagnostics"; without one, counting happens in memory only.
    std::optional<std::filesystem::path> folder;
    // The application's version text, recorded as the current run's appVersion.
    std::string app_version;
    std::shared_ptr<base::Clock> clock = std::make_shared<base::SystemClock>();
    // How long a recorder or mark waits for a busy lock before it gives the occurrence up.
    std::chrono::milliseconds lock_wait{50};
};

// The process-wide diagnostics: the counters record, its file and the persistence flag, behind
// one lock. Shared between whoever looks it up and the panic hook; lives until the process ends.
// None of the recorders reports a failure: one shows only as a false persistenceAvailable.
class DiagnosticsState {
  public:
    DiagnosticsState(const DiagnosticsState&) = delete;
    DiagnosticsState& operator=(const DiagnosticsState&) = delete;

    // Counts one occurrence of `kind` in the current run. Page and watchdog kinds reach the file
    // at most once a second; backend_panic is written at once.
    void record_diagnostic(EventKind kind);

    // The fatal-error path: counts backend_panic like record_diagnostic, but never waits, since
    // the caller may be the very thread that holds the lock; then the occurrence is dropped.
    void record_panic();

    // The event loop is ready: sets the current run's nativeReadyMs once and writes the file.
    void mark_native_ready();

    // The normal exit path: marks the current run as a clean exit and writes the file.
    void mark_clean_exit();

    // Writes the file, then answers the support text; waits for the lock as long as it takes.
    // Fails with "Diagnostics unavailable" once the lock is poisoned.
    Result<std::string> support_diagnostics();

  private:
    struct Data {
        Record record;
        std::optional<std::chrono::steady_clock::time_point> last_event_write;
        bool persistence_available = false;
    };
    enum class Wait { never, bounded, unbounded };

    friend std::shared_ptr<DiagnosticsState> init_diagnostics(DiagnosticsOptions options);
    DiagnosticsState(Record record, std::optional<CountersFile> file,
                     std::shared_ptr<base::Clock> clock, std::chrono::milliseconds lock_wait,
                     std::chrono::steady_clock::time_point start);

    template <class Fn>
    void with_lock(Wait wait, Fn&& body);
    void record(EventKind kind, Wait wait);
    void write_counters(Data& data);

    const std::optional<CountersFile> file_;
    const std::shared_ptr<base::Clock> clock_;
    const std::chrono::milliseconds lock_wait_;
    const std::chrono::steady_clock::time_point start_;
    base::PoisonableMutex<Data> data_;
    // Which thread holds data_, so the fatal-error path can tell it is its own.
    std::atomic<std::thread::id> holder_{};
};

// Reads (and trims) counters.json, appends the current run, takes the start instant and writes
// the file. Never fails: problems leave the state without persistence.
std::shared_ptr<DiagnosticsState> init_diagnostics(DiagnosticsOptions options);

}  // namespace tarn::diagnostics
