/*
 * Checks that a process dying through std::terminate still records its fatal error in
 * counters.json, and that the handler set before the hook still gets its turn. Each EXPECT_DEATH
 * body runs in a child process, which installs the hook over report_and_abort and then terminates.
 * That handler reads the counters back and prints the count to stderr, which the parent matches.
 */
#include "diagnostics/panic_hook.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "diagnostics/counters_reader.h"
#include "diagnostics/hooked_clock.h"
#include "host/temp_folder.h"

namespace tarn::diagnostics {
namespace {

namespace fs = std::filesystem;

// Global because a terminate handler takes no arguments.
fs::path watched_counters;

// Stands in for the runtime's handler: reports what the file held when it was reached.
[[noreturn]] void report_and_abort() {
    std::ifstream in(watched_counters, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto record = parse_counters(text.str());
    unsigned panics = 0;
    // The count stays 0 for an unparsable record, one without runs, or a last run without this
    // kind, so 0 alone does not prove that a file was written.
    if (record && !record->runs.empty()) {
        auto found = record->runs.back().errors.find(EventKind::backend_panic);
        if (found != record->runs.back().errors.end()) panics = found->second;
    }
    std::fprintf(stderr, "previous handler saw backend_panic=%u\n", panics);
    std::abort();
}

class PanicHookDeathTest : public ::testing::Test {
  protected:
    // Called in the dying child only.
    std::shared_ptr<DiagnosticsState> install(std::shared_ptr<base::Clock> clock) {
        // Must precede install_panic_hook, so that this handler is the previous one the hook
        // chains to.
        std::set_terminate(report_and_abort);
        auto state = init_diagnostics({folder, "0.1.37", std::move(clock)});
        install_panic_hook(state);
        install_panic_hook(state);  // installing again must not chain to itself
        return state;
    }

    // Must stay above folder, whose initializer calls temp.path().
    host::testing::TempFolder temp;
    fs::path folder = temp.path() / "diagnostics";
    std::shared_ptr<testing::HookedClock> clock = std::make_shared<testing::HookedClock>();

    void SetUp() override { watched_counters = folder / "counters.json"; }
};

TEST_F(PanicHookDeathTest, CountsAFatalErrorBeforeThePreviousHandlerRuns) {
    EXPECT_DEATH(
        {
            install(clock);
            std::terminate();
        },
        "previous handler saw backend_panic=1");
    EXPECT_DEATH(
        {
            install(clock);
            std::thread([] { throw std::runtime_error("uncaught on a worker"); }).join();
        },
        "previous handler saw backend_panic=1");
}

// The action is armed after install, so clock readings during set-up cannot set it off.
TEST_F(PanicHookDeathTest, FatalErrorOfTheLockHolderGoesStraightOn) {
    EXPECT_DEATH(
        {
            auto state = install(clock);
            clock->on_next_now = [] { std::terminate(); };
            state->record_diagnostic(EventKind::capture_failed);  // dies holding the lock
        },
        "previous handler saw backend_panic=0");
}

}  // namespace
}  // namespace tarn::diagnostics
