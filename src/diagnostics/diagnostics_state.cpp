/*
 * Keeps the counters of the current run and writes them to disk as they change. init_diagnostics
 * loads the earlier runs, appends the current one as the last and makes the first write; after
 * that the recorders and marks change runs.back() through with_lock and call write_counters. How
 * long a caller waits for the lock depends on its Wait value, and exceptions in a recorder or mark
 * are swallowed there. The record, the time of the last event write and the persistence flag are
 * touched only under that lock.
 */
#include "diagnostics/diagnostics_state.h"

#include <cstdio>
#include <utility>

#include "diagnostics/support_diagnostics.h"

namespace tarn::diagnostics {
namespace {

using std::chrono::steady_clock;

uint64_t whole_unix_seconds(std::chrono::system_clock::time_point now) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    // A clock set before 1970 gives 0; the plain cast would wrap to a huge number.
    return seconds < 0 ? 0 : static_cast<uint64_t>(seconds);
}

uint64_t elapsed_ms(steady_clock::time_point from, steady_clock::time_point to) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
    // Fractions are cut off: 1999.6 ms counts as 1999. A negative span gives 0.
    return ms < 0 ? 0 : static_cast<uint64_t>(ms);
}

}  // namespace

DiagnosticsState::DiagnosticsState(Record record, std::optional<CountersFile> file,
                                   std::shared_ptr<base::Clock> clock,
                                   std::chrono::milliseconds lock_wait,
                                   steady_clock::time_point start)
    : file_(std::move(file)),
      clock_(std::move(clock)),
      lock_wait_(lock_wait),
      start_(start),
      data_(std::in_place, Data{std::move(record), std::nullopt, false}) {}

// Runs body on the data only if the lock was obtained. The caller isn't told when it wasn't, so
// one that needs to know must have body leave a trace, as support_diagnostics does with its text.
template <class Fn>
void DiagnosticsState::with_lock(Wait wait, Fn&& body) {
    auto guard = wait == Wait::never     ? data_.try_lock()
                 : wait == Wait::bounded ? data_.try_lock_for(lock_wait_)
                                         : data_.lock();
    if (!guard) return;
    // Relaxed order is enough: record_panic only asks whether the id is its own thread's, and a
    // thread sees its own latest store.
    holder_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    // Declared after the guard, so the holder is cleared before the lock is released.
    struct ClearHolder {
        std::atomic<std::thread::id>& holder;
        ~ClearHolder() { holder.store(std::thread::id(), std::memory_order_relaxed); }
    } clear{holder_};
    body(guard->get());
}

void DiagnosticsState::write_counters(Data& data) {
    // Tells how the latest write went, so a later success turns the flag true again. Without a
    // file it stays false.
    data.persistence_available = file_ && file_->write(data.record).ok();
}

void DiagnosticsState::record(EventKind kind, Wait wait) {
    // A failure inside leaves the lock poisoned (by the guard) and is otherwise absorbed.
    try {
        with_lock(wait, [&](Data& data) {
            // The current run is the last one, and init_diagnostics has put it there before anyone
            // can record.
            count_occurrence(data.record.runs.back().errors, kind);
            if (kind == EventKind::backend_panic) {
                // Written at once, and outside the once-a-second window of the other kinds.
                write_counters(data);
                return;
            }
            // After a write at 10.0 s, an event at 10.4 s is only counted in memory, while one at
            // 11.0 s is written, as exactly one second is no longer inside the window.
            if (data.last_event_write &&
                clock_->now() - *data.last_event_write < std::chrono::seconds(1)) {
                return;  // Reaches the file with the next write of any kind.
            }
            write_counters(data);
            // Read anew, so the window starts when the write has ended. A failed write opens it
            // too, which keeps a broken disk from being tried on every event.
            data.last_event_write = clock_->now();
        });
    } catch (...) {
    }
}

void DiagnosticsState::record_diagnostic(EventKind kind) {
    record(kind, Wait::bounded);
}

void DiagnosticsState::record_panic() {
    // Asking a mutex this thread owns is itself undefined, so look first.
    if (holder_.load(std::memory_order_relaxed) == std::this_thread::get_id()) return;
    record(EventKind::backend_panic, Wait::never);
}

void DiagnosticsState::mark_native_ready() {
    try {
        with_lock(Wait::bounded, [&](Data& data) {
            Run& run = data.record.runs.back();
            // The first call fixes the time; later calls only write the file again.
            if (!run.native_ready_ms) run.native_ready_ms = elapsed_ms(start_, clock_->now());
            write_counters(data);
        });
    } catch (...) {
    }
}

void DiagnosticsState::mark_clean_exit() {
    try {
        with_lock(Wait::bounded, [&](Data& data) {
            data.record.runs.back().clean_exit = true;
            write_counters(data);
        });
    } catch (...) {
    }
}

Result<std::string> DiagnosticsState::support_diagnostics() {
    // Stays empty when the body didn't run or threw, and that is how the failure is noticed below.
    std::optional<std::string> text;
    try {
        with_lock(Wait::unbounded, [&](Data& data) {
            // Written first, so the persistence flag in the text tells of an attempt made just
            // now.
            write_counters(data);
            text = support_diagnostics_text(data.record, data.persistence_available);
        });
    } catch (...) {
    }
    if (!text) return fail("Diagnostics unavailable");
    return std::move(*text);
}

std::shared_ptr<DiagnosticsState> init_diagnostics(DiagnosticsOptions options) {
    // A caller may also pass a null clock and gets the system clock.
    const auto clock = options.clock ? options.clock : std::make_shared<base::SystemClock>();
    const auto wall_now = clock->wall_now();

    Record record;
    std::optional<CountersFile> file;
    if (options.folder) {
        CountersFile candidate(*options.folder);
        // Without a usable file (folder not creatable, bad file not movable) nothing is written.
        if (auto loaded = candidate.load(wall_now)) {
            if (loaded->set_aside) {
                std::fprintf(stderr,
                             "[diagnostics] the unreadable counters file was set aside as %s\n",
                             loaded->set_aside->c_str());
            }
            record = std::move(loaded->record);
            file = std::move(candidate);
        }
    }

    while (record.runs.size() >= kMaxRuns) record.runs.erase(record.runs.begin());
    // Five stored runs have been cut to the newest four by now, so this one brings the list back
    // to kMaxRuns.
    Run current;
    current.app_version = std::move(options.app_version);
    current.platform = std::string(current_platform());
    current.arch = std::string(current_arch());
    current.started_unix_seconds = whole_unix_seconds(wall_now);
    record.runs.push_back(std::move(current));

    // Taken after the file was loaded, so nativeReadyMs doesn't include the loading.
    const auto start = clock->now();
    // The constructor is private and open to this friend only, which rules out make_shared.
    std::shared_ptr<DiagnosticsState> state(
        new DiagnosticsState(std::move(record), std::move(file), clock, options.lock_wait, start));
    // Nobody else has the state yet, so there is no holder to wait for. This write puts the new
    // run on disk with clean_exit still false, which is how it stays if the program dies.
    state->with_lock(DiagnosticsState::Wait::never,
                     [&](DiagnosticsState::Data& data) { state->write_counters(data); });
    return state;
}

}  // namespace tarn::diagnostics
