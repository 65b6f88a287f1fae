/*
 * Parses the text of a counters file into a Record in stages, each stricter than a plain JSON
 * parse. StrictDomBuilder receives the parser's events and builds the document while refusing
 * repeated keys and deep nesting. The read_ functions then turn that tree into typed fields,
 * checking kinds and ranges and naming the place of a fault, such as runs[2].arch.
 * validate_counters is a separate step that judges the values themselves, so callers need both
 * before relying on a record.
 */
#include "diagnostics/counters_reader.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/json.h"

namespace tarn::diagnostics {
namespace {

using base::Json;

// How deep a run's errors map lies: the document, its runs, the run, the map.
constexpr size_t kErrorsMapDepth = 4;

// Builds a document like the library's own parser would, but refuses a key that its object
// already holds, where the library would silently keep the last value, and nesting deeper than
// any other outside JSON may go. Only a run's errors map may repeat a key; its last value counts.
// No other valid object lies that deep, so the depth alone names the map.
class StrictDomBuilder {
  public:
    // A callback that returns false stops the parse, so each refusal sets error_ first and
    // parse_counters reports that text.
    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return add(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t&) {
        return add(Json(value));
    }
    bool string(Json::string_t& value) { return add(Json(std::move(value))); }
    bool binary(Json::binary_t&) {
        error_ = "unexpected binary value";
        return false;
    }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(Json::string_t& key) {
        // The stack counts open containers, the current object included. In a run's own object it
        // holds 3 and a repeat is refused; in the errors map it holds 4 and a repeat passes.
        if (stack_.size() != kErrorsMapDepth && stack_.back()->contains(key)) {
            error_ = fmt::format("duplicate key \"{}\"", key);
            return false;
        }
        // One pending key is enough, because its value is placed before another key can arrive,
        // even when that value is itself an object.
        pending_key_ = std::move(key);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        error_ = error.what();
        return false;
    }

    // Complete only after a successful parse; otherwise it holds whatever was built before the
    // stop.
    Json& root() { return root_; }
    const std::string& error() const { return error_; }

  private:
    // Puts a value into the open container (or makes it the root) and answers where it now lives.
    // Pointers into open containers stay valid: a container only grows while it is the innermost.
    Json* place(Json value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        // Assigning through the key replaces an earlier value, which is how the last count wins in
        // an errors map.
        return &(parent[pending_key_] = std::move(value));
    }
    bool add(Json value) {
        place(std::move(value));
        return true;
    }
    bool open(Json container) {
        // Tested before the container is placed, so at most kMaxJsonDepth containers are ever
        // open.
        if (stack_.size() >= base::kMaxJsonDepth) {
            error_ = fmt::format("nested deeper than {} levels", base::kMaxJsonDepth);
            return false;
        }
        stack_.push_back(place(std::move(container)));
        return true;
    }
    bool close() {
        // The parser pairs each end with its start, so the stack is not empty here.
        stack_.pop_back();
        return true;
    }

    Json root_;
    // Borrowed pointers to the open containers inside root_, innermost last.
    std::vector<Json*> stack_;
    std::string pending_key_;
    std::string error_;
};

Error invalid(const std::string& where, std::string_view what) {
    return fail(fmt::format("{}: {}", where, what));
}

// Refuses -1, 5.0 and 1e3 alike. An integer too large for 64 bits is parsed as a float, so it
// fails the first test rather than the range test.
Result<uint64_t> read_unsigned(const Json& value, const std::string& where, uint64_t max,
                               std::string_view type) {
    // The parser reports only numbers written without sign, fraction or exponent as unsigned.
    if (!value.is_number_unsigned()) return invalid(where, "expected an unsigned integer");
    const auto number = value.get<uint64_t>();
    if (number > max) return invalid(where, fmt::format("{} does not fit {}", number, type));
    return number;
}

Result<std::string> read_text(const Json& value, const std::string& where) {
    if (!value.is_string()) return invalid(where, "expected a string");
    return value.get<std::string>();
}

// The values of a record's fields in declared order, from either written form: an object keyed by
// field name or an array of the values. A missing optional field comes back as nullptr.
template <size_t N>
Result<std::array<const Json*, N>> record_fields(const Json& value, const std::string& where,
                                                 const std::array<std::string_view, N>& names,
                                                 std::string_view optional_name) {
    // All entries start as nullptr, which later marks a key that was not seen. The pointers lead
    // into `value`, so the document must outlive them.
    std::array<const Json*, N> fields{};
    if (value.is_array()) {
        if (value.size() != N) {
            return invalid(where, fmt::format("expected {} values, found {}", N, value.size()));
        }
        for (size_t i = 0; i < N; ++i) fields[i] = &value[i];
        return fields;
    }
    if (!value.is_object()) return invalid(where, "expected an object");
    for (const auto& [key, field] : value.items()) {
        size_t i = 0;
        while (i < N && names[i] != key) ++i;
        // Unknown keys are an error, not skipped, so a file with extra fields is refused whole.
        if (i == N) return invalid(where, fmt::format("unknown key \"{}\"", key));
        fields[i] = &field;
    }
    for (size_t i = 0; i < N; ++i) {
        // Only the object form can lack a field; the array form must give every value, with null
        // standing in for an absent optional one.
        if (fields[i] == nullptr && names[i] != optional_name) {
            return invalid(where, fmt::format("missing key \"{}\"", names[i]));
        }
    }
    return fields;
}

// The order matters twice: it is the order of values in the array form, and read_run picks fields
// by these positions.
constexpr std::array<std::string_view, 7> kRunKeys = {
    "appVersion", "platform", "arch", "startedUnixSeconds", "cleanExit", "nativeReadyMs", "errors",
};
constexpr std::array<std::string_view, 2> kRecordKeys = {"schemaVersion", "runs"};

// Accepts only an object, unlike the records around it. One unknown name or bad count rejects the
// whole map, and with it the file.
Result<std::map<EventKind, uint32_t>> read_errors(const Json& value, const std::string& where) {
    if (!value.is_object()) return invalid(where, "expected an object");
    std::map<EventKind, uint32_t> errors;
    for (const auto& [name, count] : value.items()) {
        const auto kind = event_kind_from_name(name);
        if (!kind) return invalid(where, fmt::format("unknown event kind \"{}\"", name));
        auto number =
            read_unsigned(count, where + "." + name, std::numeric_limits<uint32_t>::max(), "u32");
        if (!number) return std::move(number).take_error();
        // The cast cannot lose anything, as the count was just held to the u32 range.
        errors[*kind] = static_cast<uint32_t>(*number);
    }
    return errors;
}

Result<Run> read_run(const Json& value, const std::string& where) {
    auto fields = record_fields(value, where, kRunKeys, "nativeReadyMs");
    if (!fields) return std::move(fields).take_error();
    // Builds the place named in messages, so at(3) in the first run gives
    // runs[0].startedUnixSeconds.
    const auto at = [&](size_t i) { return where + "." + std::string(kRunKeys[i]); };
    const auto& f = *fields;

    Run run;
    auto version = read_text(*f[0], at(0));
    if (!version) return std::move(version).take_error();
    run.app_version = std::move(version).value();
    auto platform = read_text(*f[1], at(1));
    if (!platform) return std::move(platform).take_error();
    run.platform = std::move(platform).value();
    auto arch = read_text(*f[2], at(2));
    if (!arch) return std::move(arch).take_error();
    run.arch = std::move(arch).value();
    auto started = read_unsigned(*f[3], at(3), std::numeric_limits<uint64_t>::max(), "u64");
    if (!started) return std::move(started).take_error();
    run.started_unix_seconds = *started;
    if (!f[4]->is_boolean()) return invalid(at(4), "expected a boolean");
    run.clean_exit = f[4]->get<bool>();
    // Absence has two forms: nullptr for a key left out and JSON null for one written as such.
    // Both leave native_ready_ms as Run sets it up.
    if (f[5] != nullptr && !f[5]->is_null()) {
        auto ready = read_unsigned(*f[5], at(5), std::numeric_limits<uint64_t>::max(), "u64");
        if (!ready) return std::move(ready).take_error();
        run.native_ready_ms = *ready;
    }
    auto errors = read_errors(*f[6], at(6));
    if (!errors) return std::move(errors).take_error();
    run.errors = std::move(errors).value();
    return run;
}

Result<Record> read_record(const Json& value) {
    auto fields = record_fields(value, "document", kRecordKeys, "");
    if (!fields) return std::move(fields).take_error();
    const auto& f = *fields;

    Record record;
    // The range is checked before narrowing; otherwise 256 would wrap to 0. Whether the version is
    // supported is left to validate_counters.
    auto version = read_unsigned(*f[0], "schemaVersion", std::numeric_limits<uint8_t>::max(), "u8");
    if (!version) return std::move(version).take_error();
    record.schema_version = static_cast<uint8_t>(*version);
    if (!f[1]->is_array()) return invalid("runs", "expected an array");
    for (size_t i = 0; i < f[1]->size(); ++i) {
        // The index goes into the place, so a fault deep in a run can be found from the message.
        // The first bad run ends the read.
        auto run = read_run((*f[1])[i], fmt::format("runs[{}]", i));
        if (!run) return std::move(run).take_error();
        record.runs.push_back(std::move(run).value());
    }
    return record;
}

// Accepts exactly three dot-separated groups of ASCII digits in at most 32 characters. "1.20.3"
// passes, while "1.2", "1..3" and "1.2.3-beta" fail.
bool is_release_version(std::string_view text) {
    if (text.size() > 32) return false;
    size_t parts = 0;
    for (;;) {
        const size_t dot = text.find('.');
        // Without a further dot the length is npos, so the part is all the remaining text, and the
        // loop ends after counting it.
        const std::string_view part = text.substr(0, dot);
        if (part.empty()) return false;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
        }
        ++parts;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return parts == 3;
}

// An exact, case-sensitive match, so "Linux" is not "linux".
bool is_one_of(std::string_view text, std::initializer_list<std::string_view> allowed) {
    for (std::string_view candidate : allowed) {
        if (text == candidate) return true;
    }
    return false;
}

}  // namespace

// Returns a record of the right shape or one error with a common prefix. The text checks run
// before the parser because it would accept those inputs without complaint.
Result<Record> parse_counters(std::string_view text) {
    const auto rejected = [](std::string_view cause) {
        return fail(fmt::format("Invalid counters file: {}", cause));
    };
    // The library would skip a byte order mark; this program never writes one.
    if (text.starts_with("\xEF\xBB\xBF")) return rejected("unexpected byte order mark");
    // The parser stops at a NUL byte as at the end of the text, leaving what follows unread.
    if (text.find('\0') != std::string_view::npos) return rejected("unexpected NUL byte");

    StrictDomBuilder builder;
    bool parsed = false;
    try {
        // Strict mode also refuses anything but white space after the document.
        parsed = Json::sax_parse(text.begin(), text.end(), &builder, Json::input_format_t::json,
                                 /*strict=*/true, /*ignore_comments=*/false);
    } catch (const std::exception& e) {
        // Turns an exception from the parse into the same kind of error as any other bad file.
        return rejected(e.what());
    }
    if (!parsed) return rejected(builder.error());

    auto record = read_record(builder.root());
    if (!record) return rejected(record.error());
    return record;
}

// Checks in a fixed order and reports only the first fault. Start times, ready times and error
// counts are not judged here.
Status validate_counters(const Record& record) {
    const auto rejected = [](std::string_view cause) {
        return fail(fmt::format("Invalid counters file: {}", cause));
    };
    if (record.schema_version != kSchemaVersion) {
        return rejected(fmt::format("unsupported schemaVersion {}", record.schema_version));
    }
    if (record.runs.size() > kMaxRuns) {
        return rejected(fmt::format("{} runs, more than {}", record.runs.size(), kMaxRuns));
    }
    // The index in the messages counts from 0, as in those of read_record.
    for (size_t i = 0; i < record.runs.size(); ++i) {
        const Run& run = record.runs[i];
        if (!is_release_version(run.app_version)) {
            return rejected(
                fmt::format("runs[{}].appVersion \"{}\" is not a version", i, run.app_version));
        }
        if (!is_one_of(run.platform, {"windows", "linux", "macos"})) {
            return rejected(fmt::format("runs[{}].platform \"{}\" is not known", i, run.platform));
        }
        if (!is_one_of(run.arch, {"x86", "x86_64", "arm", "aarch64"})) {
            return rejected(fmt::format("runs[{}].arch \"{}\" is not known", i, run.arch));
        }
    }
    return {};
}

}  // namespace tarn::diagnostics
