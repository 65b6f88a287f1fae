#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "diagnostics/event_kind.h"

namespace tarn::diagnostics {

inline constexpr uint8_t kSchemaVersion = 1;
// Runs kept in counters.json: the current one and up to four before it.
inline constexpr size_t kMaxRuns = 5;
// Cap on counters.json, both when it is read and when it is written.
inline constexpr size_t kMaxCountersBytes = 16384;

// One launch of the program. Field order is the key order of counters.json.
struct Run {
    std::string app_version;
    std::string platform;
    std::string arch;
    uint64_t started_unix_seconds = 0;
    bool clean_exit = false;
    std::optional<uint64_t> native_ready_ms;
    // Ordered by kind index; a kind that never happened has no entry.
    std::map<EventKind, uint32_t> errors;

    bool operator==(const Run&) const = default;
};

// The document kept in counters.json; runs oldest first.
struct Record {
    uint8_t schema_version = kSchemaVersion;
    std::vector<Run> runs;

    bool operator==(const Record&) const = default;
};

// The texts this build writes into `platform` and `arch`.
std::string_view current_platform();
std::string_view current_arch();

// Adds one occurrence; the count stops at the largest u32 rather than wrapping.
void count_occurrence(std::map<EventKind, uint32_t>& errors, EventKind kind);

// A run as a JSON object: in declared key order with OrderedJson, sorted with Json.
template <class JsonT>
JsonT run_json(const Run& run);
extern template base::OrderedJson run_json<base::OrderedJson>(const Run&);
extern template base::Json run_json<base::Json>(const Run&);

base::OrderedJson counters_json(const Record& record);
// Compact JSON in the declared key orders, as written to counters.json.
std::string encode_counters(const Record& record);

}  // namespace tarn::diagnostics
