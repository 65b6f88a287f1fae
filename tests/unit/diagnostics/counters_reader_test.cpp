/*
 * Checks the two gates a counters document passes: parse_counters, which turns text into a Record
 * or an error naming the exact place, and validate_counters, which judges whether a parsed Record
 * is plausible. Parser cases are built from text by run_text and document, so each differs from a
 * good document in one spot. Validation cases start from valid_run and apply one change. Separate
 * tests cover repeated error kinds, broken syntax and the nesting limit, where either the message
 * or the order of checks matters.
 */
#include "diagnostics/counters_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tarn::diagnostics {
namespace {

// One run with `field` (e.g. `"cleanExit":true`) in place of the default for its key.
std::string run_text(const std::string& replace_key = "", const std::string& field = "") {
    // The fields stand in the order of the record, which the array form in the cases below also
    // follows.
    const std::pair<std::string, std::string> fields[] = {
        {"appVersion", R"("appVersion":"1.2.3")"},
        {"platform", R"("platform":"linux")"},
        {"arch", R"("arch":"x86_64")"},
        {"startedUnixSeconds", R"("startedUnixSeconds":5)"},
        {"cleanExit", R"("cleanExit":true)"},
        {"nativeReadyMs", R"("nativeReadyMs":7)"},
        {"errors", R"("errors":{"capture_failed":2})"},
    };
    std::string text = "{";
    for (const auto& [key, value] : fields) {
        // An empty replace_key matches no field, so run_text() gives the defaults. The replacement
        // is pasted in as it is, so it may hold two fields: for arch, "arch":"x86","os":"linux"
        // adds an unknown key.
        const std::string& chosen = key == replace_key ? field : value;
        // An empty replacement drops the field altogether, which is how the missing-key cases are
        // made.
        if (chosen.empty()) continue;
        // Anything longer than the opening brace means a field came before, so the commas stay
        // right even if the first field is dropped.
        if (text.size() > 1) text += ",";
        text += chosen;
    }
    return text + "}";
}

std::string document(const std::string& run) {
    return R"({"schemaVersion":1,"runs":[)" + run + "]}";
}

struct ReadCase {
    // Becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char* name;
    std::string text;
    // Holds the message without the common "Invalid counters file: " prefix, which the test adds.
    const char* error;  // nullptr: accepted
};

class CountersReaderTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CountersReaderTest, ReadsOnlyTheExactDocument) {
    const ReadCase& c = GetParam();
    auto record = parse_counters(c.text);
    if (c.error == nullptr) {
        EXPECT_TRUE(record) << record.error();
    } else {
        // Stops here if the text was accepted, since the next line reads an error that would not
        // exist.
        ASSERT_FALSE(record) << "accepted: " << c.text;
        EXPECT_EQ(record.error(), std::string("Invalid counters file: ") + c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CountersReaderTest,
    ::testing::Values(
        ReadCase{"written_form", document(run_text()), nullptr},
        ReadCase{"any_order_and_whitespace", " \t\r\n{\"runs\": [], \"schemaVersion\": 1}\n ",
                 nullptr},
        ReadCase{"array_forms", R"([1,[["1.2.3","linux","x86_64",5,true,null,{}]]])", nullptr},
        ReadCase{"ready_missing", document(run_text("nativeReadyMs", "")), nullptr},
        ReadCase{"largest_numbers",
                 document(run_text("startedUnixSeconds",
                                   R"("startedUnixSeconds":18446744073709551615)")),
                 nullptr},
        // Repeated keys of the document and its runs (an errors map's are read below).
        ReadCase{"duplicate_document_key", R"({"schemaVersion":1,"runs":[],"schemaVersion":1})",
                 R"(duplicate key "schemaVersion")"},
        ReadCase{"duplicate_run_key", document(run_text("arch", R"("arch":"x86_64","arch":"x86")")),
                 R"(duplicate key "arch")"},
        ReadCase{"duplicate_run_key_errors",
                 document(run_text("errors", R"("errors":{},"errors":{"capture_failed":1})")),
                 R"(duplicate key "errors")"},
        ReadCase{"duplicate_by_escape", R"({"runs":[],"r\u0075ns":[],"schemaVersion":1})",
                 R"(duplicate key "runs")"},
        // Keys outside the records, or missing.
        ReadCase{"unknown_document_key", R"({"schemaVersion":1,"runs":[],"extra":0})",
                 R"(document: unknown key "extra")"},
        ReadCase{"unknown_run_key", document(run_text("arch", R"("arch":"x86","os":"linux")")),
                 R"(runs[0]: unknown key "os")"},
        ReadCase{"missing_runs", R"({"schemaVersion":1})", R"(document: missing key "runs")"},
        ReadCase{"missing_clean_exit", document(run_text("cleanExit", "")),
                 R"(runs[0]: missing key "cleanExit")"},
        ReadCase{"unknown_event_kind",
                 document(run_text("errors", R"("errors":{"Capture_failed":1})")),
                 R"(runs[0].errors: unknown event kind "Capture_failed")"},
        // Wrong types.
        ReadCase{"schema_as_text", R"({"schemaVersion":"1","runs":[]})",
                 "schemaVersion: expected an unsigned integer"},
        ReadCase{"schema_as_fraction", R"({"schemaVersion":1.0,"runs":[]})",
                 "schemaVersion: expected an unsigned integer"},
        ReadCase{"runs_as_object", R"({"schemaVersion":1,"runs":{}})", "runs: expected an array"},
        ReadCase{"run_as_text", document(R"("run")"), "runs[0]: expected an object"},
        ReadCase{"version_as_number", document(run_text("appVersion", R"("appVersion":123)")),
                 "runs[0].appVersion: expected a string"},
        ReadCase{"clean_exit_as_number", document(run_text("cleanExit", R"("cleanExit":1)")),
                 "runs[0].cleanExit: expected a boolean"},
        ReadCase{"ready_as_text", document(run_text("nativeReadyMs", R"("nativeReadyMs":"7")")),
                 "runs[0].nativeReadyMs: expected an unsigned integer"},
        ReadCase{"errors_as_array", document(run_text("errors", R"("errors":[])")),
                 "runs[0].errors: expected an object"},
        ReadCase{"short_document_array", "[1]", "document: expected 2 values, found 1"},
        ReadCase{"short_run_array", R"([1,[["1.2.3","linux"]]])",
                 "runs[0]: expected 7 values, found 2"},
        ReadCase{"bare_number", "1", "document: expected an object"},
        ReadCase{"nul_after_document", document(run_text()) + std::string(1, '\0'),
                 "unexpected NUL byte"},
        ReadCase{"nul_then_garbage", document(run_text()) + std::string("\0{", 2),
                 "unexpected NUL byte"},
        // Numbers out of range, signed or fractional.
        ReadCase{"schema_over_u8", R"({"schemaVersion":256,"runs":[]})",
                 "schemaVersion: 256 does not fit u8"},
        ReadCase{"count_over_u32",
                 document(run_text("errors", R"("errors":{"capture_failed":4294967296})")),
                 "runs[0].errors.capture_failed: 4294967296 does not fit u32"},
        ReadCase{"negative_count",
                 document(run_text("errors", R"("errors":{"capture_failed":-1})")),
                 "runs[0].errors.capture_failed: expected an unsigned integer"},
        ReadCase{"minus_zero_count",
                 document(run_text("errors", R"("errors":{"capture_failed":-0})")),
                 "runs[0].errors.capture_failed: expected an unsigned integer"},
        ReadCase{"fractional_count",
                 document(run_text("errors", R"("errors":{"capture_failed":1.5})")),
                 "runs[0].errors.capture_failed: expected an unsigned integer"},
        ReadCase{"started_over_u64",
                 document(run_text("startedUnixSeconds",
                                   R"("startedUnixSeconds":18446744073709551616)")),
                 "runs[0].startedUnixSeconds: expected an unsigned integer"}),
    [](const auto& info) { return std::string(info.param.name); });

// A kind counted twice in one run's errors map is no reason to set the file aside: the last count
// stands, in either written form, and the other kinds keep theirs.
TEST(CountersReaderErrorsMapTest, ARepeatedKindKeepsItsLastCount) {
    const std::string texts[] = {
        document(run_text(
            "errors", R"("errors":{"capture_failed":1,"clipboard_failed":4,"capture_failed":9})")),
        R"([1,[["1.2.3","linux","x86_64",5,true,null,)"
        R"({"capture_failed":1,"clipboard_failed":4,"capture_f\u0061iled":9}]]])",
        // An earlier value that would not do is replaced before it is read.
        document(run_text(
            "errors", R"("errors":{"capture_failed":-1,"clipboard_failed":4,"capture_failed":9})")),
    };
    for (const std::string& text : texts) {
        auto record = parse_counters(text);
        ASSERT_TRUE(record) << text << ": " << record.error();
        ASSERT_EQ(record->runs.size(), 1u);
        // The last count wins and is not added to the earlier one: 9, not 1 + 9 = 10.
        const std::map<EventKind, uint32_t> expected = {{EventKind::capture_failed, 9},
                                                        {EventKind::clipboard_failed, 4}};
        EXPECT_EQ(record->runs[0].errors, expected) << text;
    }
}

// Syntax errors carry the parser's own message, so only the kind of failure is fixed here.
TEST(CountersReaderSyntaxTest, RejectsAnythingButOneJsonDocument) {
    // In order: nothing at all, an unclosed object, junk inside, a second document, a comment, a
    // byte order mark and a key with the byte FF, which is not valid UTF-8.
    for (const std::string& text : std::vector<std::string>{
             "", "{", R"({"schemaVersion":1,"runs":[]} x)", R"({"schemaVersion":1,"runs":[]}{})",
             R"(/**/{"schemaVersion":1,"runs":[]})",
             "\xEF\xBB\xBF{\"schemaVersion\":1,\"runs\":[]}",
             "{\"schemaVersion\":1,\"runs\":[],\"\xFF\":0}"}) {
        auto record = parse_counters(text);
        EXPECT_FALSE(record) << "accepted: " << text;
        // The check above does not stop the test, so one accepted text still lets the others run;
        // this guard keeps error() from being read on a success.
        if (!record) {
            EXPECT_TRUE(record.error().starts_with("Invalid counters file: ")) << record.error();
        }
    }
}

// A run list nested `depth` levels in all, the document's object counted.
std::string runs_nested(size_t depth) {
    // The object is level one and the brackets supply the rest: depth 3 gives "runs":[[]]. The
    // depth must be at least 1, as depth - 1 would otherwise wrap round.
    return R"({"schemaVersion":1,"runs":)" + std::string(depth - 1, '[') +
           std::string(depth - 1, ']') + "}";
}

TEST(CountersReaderSyntaxTest, NestingPastTheLimitIsRefusedBeforeTheRecordIsRead) {
    auto at_limit = parse_counters(runs_nested(base::kMaxJsonDepth));
    ASSERT_FALSE(at_limit);
    // At 512 levels the syntax passes, so the error comes from reading the record. The outer
    // bracket is the run list, and its one entry is an array holding a single value where a run
    // needs seven.
    EXPECT_EQ(at_limit.error(), "Invalid counters file: runs[0]: expected 7 values, found 1");
    // One level past the limit, then far past it, to show that the refusal does not depend on how
    // deep the input goes.
    for (size_t depth : {base::kMaxJsonDepth + 1, size_t{80000}}) {
        auto record = parse_counters(runs_nested(depth));
        ASSERT_FALSE(record) << depth;
        // The message speaks of the nesting and not of runs[0], which shows that the depth check
        // comes first.
        EXPECT_EQ(record.error(), "Invalid counters file: nested deeper than 512 levels") << depth;
    }
}

// The baseline for the validation cases. It has to be valid itself, or the rejecting cases would
// prove nothing; the one_run case checks that.
Run valid_run() {
    return Run{"1.2.3", "linux", "x86_64", 5, true, 7, {}};
}

struct ValidateCase {
    const char* name;
    // Edits a record that already holds one valid run, so a case states only what is different
    // about it.
    std::function<void(Record&)> change;
    // Whether validate_counters should accept the changed record.
    bool kept;
};

class ValidateCountersTest : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(ValidateCountersTest, KeepsOnlyPlausibleRecords) {
    Record record;
    record.runs = {valid_run()};
    // The change works on this test's own record, so no case sees another's edits.
    GetParam().change(record);
    const Status valid = validate_counters(record);
    EXPECT_EQ(valid.ok(), GetParam().kept) << valid.error();
}

void set_version(Record& r, std::string v) {
    r.runs[0].app_version = std::move(v);
}

// Five runs are the most accepted. A version is three groups of ASCII digits in at most 32 bytes:
// "1.2." is 4 bytes, so 28 nines make 32 and pass, while 29 make 33 and fail. Leading zeros are
// fine. The bytes D9 A3 are the Arabic-Indic digit three in UTF-8, a digit that is not ASCII.
// Platform and arch must match known names exactly, so Windows with a capital and arm64 both fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateCountersTest,
    ::testing::Values(
        ValidateCase{"one_run", [](Record&) {}, true},
        ValidateCase{"no_runs", [](Record& r) { r.runs.clear(); }, true},
        ValidateCase{"five_runs", [](Record& r) { r.runs.resize(5, valid_run()); }, true},
        ValidateCase{"six_runs", [](Record& r) { r.runs.resize(6, valid_run()); }, false},
        ValidateCase{"schema_2", [](Record& r) { r.schema_version = 2; }, false},
        ValidateCase{"leading_zeros", [](Record& r) { set_version(r, "01.002.3"); }, true},
        ValidateCase{"two_groups", [](Record& r) { set_version(r, "1.2"); }, false},
        ValidateCase{"four_groups", [](Record& r) { set_version(r, "1.2.3.4"); }, false},
        ValidateCase{"suffix", [](Record& r) { set_version(r, "1.2.3-beta"); }, false},
        ValidateCase{"empty_group", [](Record& r) { set_version(r, "1..3"); }, false},
        ValidateCase{"non_ascii_digit", [](Record& r) { set_version(r, "1.2.\xD9\xA3"); }, false},
        ValidateCase{"version_32_bytes",
                     [](Record& r) { set_version(r, "1.2." + std::string(28, '9')); }, true},
        ValidateCase{"version_33_bytes",
                     [](Record& r) { set_version(r, "1.2." + std::string(29, '9')); }, false},
        ValidateCase{"windows", [](Record& r) { r.runs[0].platform = "windows"; }, true},
        ValidateCase{"macos", [](Record& r) { r.runs[0].platform = "macos"; }, true},
        ValidateCase{"platform_case", [](Record& r) { r.runs[0].platform = "Windows"; }, false},
        ValidateCase{"aarch64", [](Record& r) { r.runs[0].arch = "aarch64"; }, true},
        ValidateCase{"arm64", [](Record& r) { r.runs[0].arch = "arm64"; }, false},
        ValidateCase{"bad_later_run",
                     [](Record& r) {
                         // The first run stays valid, so the record is refused only if the check
                         // goes past runs[0].
                         r.runs.push_back(valid_run());
                         r.runs[1].arch = "";
                     },
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn::diagnostics
