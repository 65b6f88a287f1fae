/*
 * Follows the diagnostics state from launch to support text, comparing what it holds in memory
 * with what reaches counters.json. Tests launch a state on a temporary folder, drive it with a
 * clock they control, and read the file back through the real parser. Ordinary occurrences are
 * written at most once a second, while panics are written at once, so many tests depend on exact
 * clock steps. The last tests use the clock's hook to run code while a recording holds the lock,
 * which shows who waits, who gives up and what a failure there does.
 */
#include "diagnostics/diagnostics_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "base/format.h"
#include "diagnostics/counters_reader.h"
#include "diagnostics/diagnostics_commands.h"
#include "diagnostics/hooked_clock.h"
#include "host/temp_folder.h"

namespace tarn::diagnostics {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::HookedClock;

// 2024-01-15 00:00:00 UTC, where the fake clock starts.
constexpr uint64_t kStartSeconds = 1705276800;

std::string contents(const fs::path& path) {
    // A missing file reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Run earlier_run(std::string version) {
    return Run{std::move(version), "linux", "x86_64", 1000, true, 50, {}};
}

// What a launch should add to the file: no clean exit, no ready time and no errors until the run
// reports them.
Run fresh_run(uint64_t started = kStartSeconds) {
    return Run{"0.1.37",
               std::string(current_platform()),
               std::string(current_arch()),
               started,
               false,
               std::nullopt,
               {}};
}

class DiagnosticsStateTest : public ::testing::Test {
  protected:
    std::shared_ptr<DiagnosticsState> launch(std::chrono::milliseconds lock_wait = 50ms) {
        // Each call starts a new run on the same folder and clock, so calling it again stands for
        // a restart.
        return init_diagnostics({folder, "0.1.37", clock, lock_wait});
    }

    Record on_disk() const {
        auto record = parse_counters(contents(folder / "counters.json"));
        EXPECT_TRUE(record) << record.error();
        // A file that does not parse records a failure and gives an empty record, so the caller's
        // comparison still runs.
        return record ? *record : Record{};
    }

    std::map<EventKind, uint32_t> errors_on_disk() const {
        const Record record = on_disk();
        // The newest run is last, so back() is the one the current state writes to.
        return record.runs.empty() ? std::map<EventKind, uint32_t>{} : record.runs.back().errors;
    }

    void put_counters(const Record& record) const {
        temp.put("local/diagnostics/counters.json", encode_counters(record));
    }

    host::testing::TempFolder temp;
    // Only the path is made here, not the folder, so a test can put a plain file in its way before
    // launching.
    fs::path folder = temp.path() / "local" / "diagnostics";
    // Shared with the launched state, so a test can move time on or set a hook while the state is
    // in use.
    std::shared_ptr<HookedClock> clock = std::make_shared<HookedClock>();
};

TEST_F(DiagnosticsStateTest, FirstLaunchWritesOneFreshRun) {
    auto state = launch();
    // Doubled braces are the format library's escape for a single one; only the arch and the start
    // time are filled in.
    EXPECT_EQ(contents(folder / "counters.json"),
              fmt::format(R"({{"schemaVersion":1,"runs":[{{"appVersion":"0.1.37",)"
                          R"("platform":"linux","arch":"{}","startedUnixSeconds":{},)"
                          R"("cleanExit":false,"nativeReadyMs":null,"errors":{{}}}}]}})",
                          current_arch(), kStartSeconds));
}

TEST_F(DiagnosticsStateTest, KeepsAtMostFourEarlierRuns) {
    struct Case {
        size_t earlier;
        size_t kept;
    };
    // The new run brings the total to at most five. With five earlier runs 1.0.1 is dropped and
    // 1.0.2 to 1.0.5 stay.
    for (const Case c : {Case{2, 2}, Case{4, 4}, Case{5, 4}}) {
        Record record;
        for (size_t i = 1; i <= c.earlier; ++i) {
            record.runs.push_back(earlier_run(fmt::format("1.0.{}", i)));
        }
        put_counters(record);
        auto state = launch();

        Record expected;
        // Takes the last c.kept runs, as the oldest stand at the front.
        expected.runs.assign(record.runs.end() - static_cast<long>(c.kept), record.runs.end());
        expected.runs.push_back(fresh_run());
        EXPECT_EQ(on_disk(), expected) << c.earlier << " earlier runs";
    }
}

TEST_F(DiagnosticsStateTest, RestartKeepsCleanExitsAndCrashedRunsAsHistory) {
    {
        auto state = launch();
        // 1234567 microseconds are 1234.567 ms, stored as 1234: the fraction is cut, not rounded.
        clock->fake.advance(1234567us);
        state->mark_native_ready();
        state->record_diagnostic(EventKind::capture_failed);
        state->mark_clean_exit();
    }
    clock->fake.advance(1h);
    {
        // Ends without the exit path, as a crash or kill would.
        auto state = launch();
        state->record_diagnostic(EventKind::frontend_error);
    }
    clock->fake.advance(1h);
    auto state = launch();

    diagnostics::Run clean = fresh_run();
    clean.clean_exit = true;
    clean.native_ready_ms = 1234;
    clean.errors = {{EventKind::capture_failed, 1}};
    // The second launch comes 1.234567 s plus one hour after the first, so its start is 3601 whole
    // seconds later; the third, another hour on, is at 7201.
    diagnostics::Run crashed = fresh_run(kStartSeconds + 3601);
    crashed.errors = {{EventKind::frontend_error, 1}};
    Record expected;
    expected.runs = {clean, crashed, fresh_run(kStartSeconds + 7201)};
    EXPECT_EQ(on_disk(), expected);
}

TEST_F(DiagnosticsStateTest, LostWebProcessesAreCountedUnderTheirNameAndKeptByTheNextLaunch) {
    {
        auto state = launch();
        state->record_diagnostic(EventKind::web_process_terminated);
        // A full second must pass, or the second occurrence would stay in memory and the file
        // would still show 1.
        clock->fake.advance(1s);
        state->record_diagnostic(EventKind::web_process_terminated);
        EXPECT_NE(
            contents(folder / "counters.json").find(R"("errors":{"web_process_terminated":2})"),
            std::string::npos)
            << contents(folder / "counters.json");
    }
    // Read back rather than set aside: the next launch keeps the run as history.
    auto state = launch();
    const Record record = on_disk();
    ASSERT_EQ(record.runs.size(), 2u);
    EXPECT_EQ(record.runs[0].errors,
              (std::map<EventKind, uint32_t>{{EventKind::web_process_terminated, 2}}));
}

TEST_F(DiagnosticsStateTest, OccurrencesWithinASecondReachTheFileWithTheNextWrite) {
    auto state = launch();
    state->record_diagnostic(EventKind::capture_failed);  // written, opens the window
    // Falls in the same second as the write above, so it is counted only in memory.
    state->record_diagnostic(EventKind::update_failed);
    EXPECT_EQ(errors_on_disk(), (std::map<EventKind, uint32_t>{{EventKind::capture_failed, 1}}));

    // A panic is written at once and leaves the window where it was.
    clock->fake.advance(999ms);
    state->record_panic();
    // The panic's write carries the whole record, so the waiting update_failed goes out with it.
    const std::map<EventKind, uint32_t> after_panic = {{EventKind::capture_failed, 1},
                                                       {EventKind::update_failed, 1},
                                                       {EventKind::backend_panic, 1}};
    EXPECT_EQ(errors_on_disk(), after_panic);
    // Still 999 ms after the first write. Had the panic restarted the window, the step of 1 ms
    // below would not be enough to close it.
    state->record_diagnostic(EventKind::settings_failed);
    EXPECT_EQ(errors_on_disk(), after_panic);

    clock->fake.advance(1ms);
    state->record_diagnostic(EventKind::settings_failed);
    // settings_failed is 2: the one held back at 999 ms and the one that caused this write at 1000
    // ms.
    EXPECT_EQ(errors_on_disk(), (std::map<EventKind, uint32_t>{{EventKind::capture_failed, 1},
                                                               {EventKind::update_failed, 1},
                                                               {EventKind::settings_failed, 2},
                                                               {EventKind::backend_panic, 1}}));
}

TEST_F(DiagnosticsStateTest, ReadyReportKeepsItsFirstValueAndWritesEachTime) {
    auto state = launch();
    clock->fake.advance(10ms);
    state->mark_native_ready();
    // With the file gone, it can be there again only if the second report writes it.
    fs::remove(folder / "counters.json");
    clock->fake.advance(10ms);
    state->mark_native_ready();
    // The second report comes at 20 ms, but the first value, 10, stands.
    EXPECT_EQ(on_disk().runs.back().native_ready_ms, 10u);
}

struct CorruptCase {
    const char* name;
    // Called when the test runs, so a case can build its text with the encoder.
    std::function<std::string()> text;
};

// The base fixture is already a gtest Test, so only the parameter interface is added here.
class CorruptCountersTest : public DiagnosticsStateTest,
                            public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptCountersTest, SetsTheFileAsideAndStartsAfresh) {
    const std::string text = GetParam().text();
    temp.put("local/diagnostics/counters.json", text);
    auto state = launch();

    // The old text must survive byte for byte under the stamped name, since the fresh record takes
    // over the original path.
    EXPECT_EQ(contents(folder / "counters.json.corrupt-20240115T000000Z"), text);
    Record expected;
    expected.runs = {fresh_run()};
    EXPECT_EQ(on_disk(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptCountersTest,
    ::testing::Values(CorruptCase{"not_json", [] { return std::string("{\"schemaVersion\":1,"); }},
                      CorruptCase{
                          "duplicate_key",
                          [] { return std::string(R"({"schemaVersion":1,"runs":[],"runs":[]})"); }},
                      CorruptCase{"six_runs",
                                  [] {
                                      Record record;
                                      // The encoder does not limit the runs, so this is
                                      // well-formed JSON that fails only because six is one too
                                      // many.
                                      record.runs.assign(6, earlier_run("1.0.0"));
                                      return encode_counters(record);
                                  }},
                      CorruptCase{"over_size_cap",
                                  [] {
                                      std::string text = R"({"schemaVersion":1,"runs":[]})";
                                      // One byte over the 16384-byte cap; the padding is
                                      // whitespace, so the size is the only thing wrong.
                                      text.resize(16385, ' ');
                                      return text;
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiagnosticsStateTest, SupportTextListsEveryKeyInByteOrder) {
    Record history;
    history.runs = {earlier_run("0.1.36")};
    put_counters(history);
    auto state = launch();
    // The first recording is written and opens the one-second window.
    state->record_diagnostic(EventKind::update_failed);
    state->record_diagnostic(EventKind::capture_failed);  // within the second: memory only
    state->record_panic();
    // Again within the second, so memory holds 2 of this kind while the file holds the 1 that the
    // panic's write carried out.
    state->record_diagnostic(EventKind::capture_failed);

    DiagnosticsCommands commands(state);
    EXPECT_EQ(commands.record_diagnostic_event(EventKind::frontend_error).value(), "null");
    auto reply = commands.get_support_diagnostics();
    ASSERT_TRUE(reply) << reply.error();

    // The reply is itself JSON: a string whose content is the support document. Parsing once gives
    // the text to compare.
    const base::Json text = base::Json::parse(reply.value());
    ASSERT_TRUE(text.is_string());
    EXPECT_EQ(text.get<std::string>(), fmt::format(R"({{
  "persistenceAvailable": true,
  "runs": [
    {{
      "appVersion": "0.1.36",
      "arch": "x86_64",
      "cleanExit": true,
      "errors": {{}},
      "nativeReadyMs": 50,
      "platform": "linux",
      "startedUnixSeconds": 1000
    }},
    {{
      "appVersion": "0.1.37",
      "arch": "{}",
      "cleanExit": false,
      "errors": {{
        "backend_panic": 1,
        "capture_failed": 2,
        "frontend_error": 1,
        "update_failed": 1
      }},
      "nativeReadyMs": null,
      "platform": "linux",
      "startedUnixSeconds": {}
    }}
  ],
  "schemaVersion": 1
}})",
                                                   current_arch(), kStartSeconds));
    // The request also wrote what had only been counted in memory.
    EXPECT_EQ(errors_on_disk().at(EventKind::capture_failed), 2u);
}

TEST_F(DiagnosticsStateTest, WithoutAFolderCountsInMemoryAndSaysSo) {
    // A file named local blocks the folder below it, so launch cannot store anything, yet it must
    // still return a working state.
    temp.put("local", "a file where the folder should be");
    auto state = launch();
    state->record_diagnostic(EventKind::settings_failed);

    auto text = state->support_diagnostics();
    ASSERT_TRUE(text) << text.error();
    const base::Json support = base::Json::parse(*text);
    EXPECT_EQ(support["persistenceAvailable"], false);
    // Only the fresh run is listed, as there is no history to read.
    ASSERT_EQ(support["runs"].size(), 1u);
    EXPECT_EQ(support["runs"][0]["errors"], base::Json({{"settings_failed", 1}}));
}

TEST_F(DiagnosticsStateTest, RecordersWaitBrieflyForABusyLockButThePanicPathNever) {
    // Generous, so a slow machine cannot turn the wait into a drop.
    auto state = launch(10s);
    // Both this and the waiter are declared outside the hook because the waiter outlives the
    // hook's call.
    std::atomic<bool> waiter_started = false;
    std::thread waiter;
    // Runs while the recording below holds the lock, on the thread that holds it.
    clock->on_next_now = [&] {
        // This thread already holds the lock, so waiting for it here could not succeed.
        state->record_panic();  // a panic inside the write: must return, uncounted
        std::thread other_panic([&] { state->record_panic(); });
        // The lock's holder waits for this join, so a panic that waited for the lock would stall
        // both.
        other_panic.join();  // another thread's panic: gives up at once
        // This thread is not joined inside the hook: it needs the lock that is released only after
        // the hook returns.
        waiter = std::thread([&] {
            waiter_started = true;
            state->record_diagnostic(EventKind::frontend_error);
        });
        while (!waiter_started) std::this_thread::yield();
        std::this_thread::sleep_for(20ms);  // lets the waiter reach the lock while it is held
    };
    state->record_diagnostic(EventKind::capture_failed);
    // Joined before the text is read, so the waiter's count is in.
    waiter.join();

    auto text = state->support_diagnostics();
    ASSERT_TRUE(text) << text.error();
    // There is no backend_panic entry, as both panics met a held lock and were dropped. The
    // waiter's frontend_error was counted once the lock came free.
    EXPECT_EQ(base::Json::parse(*text)["runs"][0]["errors"],
              base::Json({{"capture_failed", 1}, {"frontend_error", 1}}));
}

TEST_F(DiagnosticsStateTest, FailureWhileHoldingTheLockPoisonsItForGood) {
    auto state = launch();
    // The hook throws from inside the recording, at its next clock reading, while the lock is
    // held.
    clock->on_next_now = [] { throw std::runtime_error("clock broke"); };
    state->record_diagnostic(EventKind::capture_failed);  // absorbed

    // Neither this nor the clean exit below may change anything, in memory or on disk, once the
    // lock is poisoned.
    state->record_diagnostic(EventKind::frontend_error);
    state->mark_clean_exit();
    auto text = state->support_diagnostics();
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "Diagnostics unavailable");
    Record expected;
    expected.runs = {fresh_run()};
    expected.runs[0].errors = {{EventKind::capture_failed, 1}};  // written before the failure
    // The clean exit is not in the file either: clean_exit is still false, as in a fresh run.
    EXPECT_EQ(on_disk(), expected);

    DiagnosticsCommands commands(state);
    EXPECT_EQ(commands.get_support_diagnostics().error(), "Diagnostics unavailable");
    // Recording answers "null" even though the event is dropped; only the request for the support
    // text reports the trouble.
    EXPECT_EQ(commands.record_diagnostic_event(EventKind::capture_failed).value(), "null");
}

}  // namespace
}  // namespace tarn::diagnostics
