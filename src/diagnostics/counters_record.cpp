/*
 * Turns a record into the JSON kept in counters.json and keeps its error counts. encode_counters
 * dumps the document that counters_json builds, and counters_json takes each run from run_json.
 * The support text uses the same run_json with the sorted JSON type, so both outputs share one set
 * of keys.
 */
#include "diagnostics/counters_record.h"

#include <limits>

#include "base/build_arch.h"

namespace tarn::diagnostics {

std::string_view current_platform() {
    return "linux";
}

std::string_view current_arch() {
    return base::build_arch();
}

void count_occurrence(std::map<EventKind, uint32_t>& errors, EventKind kind) {
    // A kind without an entry starts at 0 here, so its first occurrence gives 1.
    uint32_t& count = errors[kind];
    if (count < std::numeric_limits<uint32_t>::max()) ++count;
}

template <class JsonT>
JsonT run_json(const Run& run) {
    JsonT errors = JsonT::object();
    for (const auto& [kind, count] : run.errors) errors[std::string(event_kind_name(kind))] = count;
    JsonT json = JsonT::object();
    json["appVersion"] = run.app_version;
    json["platform"] = run.platform;
    json["arch"] = run.arch;
    json["startedUnixSeconds"] = run.started_unix_seconds;
    json["cleanExit"] = run.clean_exit;
    // An unset time is written as null, so the key is present in every run.
    json["nativeReadyMs"] = run.native_ready_ms ? JsonT(*run.native_ready_ms) : JsonT(nullptr);
    json["errors"] = std::move(errors);
    return json;
}

template base::OrderedJson run_json<base::OrderedJson>(const Run&);
template base::Json run_json<base::Json>(const Run&);

base::OrderedJson counters_json(const Record& record) {
    base::OrderedJson runs = base::OrderedJson::array();
    for (const Run& run : record.runs) runs.push_back(run_json<base::OrderedJson>(run));
    base::OrderedJson json = base::OrderedJson::object();
    json["schemaVersion"] = record.schema_version;
    json["runs"] = std::move(runs);
    return json;
}

std::string encode_counters(const Record& record) {
    // Invalid UTF-8 in a string becomes the replacement character; the default handler would
    // throw.
    return counters_json(record).dump(-1, ' ', false, base::OrderedJson::error_handler_t::replace);
}

}  // namespace tarn::diagnostics
