/*
 * Pins the exact text encode_counters writes, which parse_counters must turn back into an equal
 * Record, and checks that count_occurrence saturates.
 */
#include "diagnostics/counters_record.h"

#include <gtest/gtest.h>

#include <limits>

#include "diagnostics/counters_reader.h"

namespace tarn::diagnostics {
namespace {

TEST(CountersRecordTest, EncodesCompactlyInDeclaredOrderAndReadsBack) {
    Record record;
    diagnostics::Run done{"0.1.36", "linux", "x86_64", 1700000000, true, 812, {}};
    // Panic is inserted first, but the map sorts by enum value, so the text below lists
    // frontend_error before it.
    done.errors[EventKind::backend_panic] = 1;
    done.errors[EventKind::frontend_error] = 3;
    record.runs = {
        done, diagnostics::Run{"0.1.37", "linux", "x86_64", 1700000100, false, std::nullopt, {}}};

    const std::string text = encode_counters(record);
    // An unset ready time is written as null and an empty error map as {}; neither key is left
    // out.
    EXPECT_EQ(text, R"({"schemaVersion":1,"runs":[)"
                    R"({"appVersion":"0.1.36","platform":"linux","arch":"x86_64",)"
                    R"("startedUnixSeconds":1700000000,"cleanExit":true,"nativeReadyMs":812,)"
                    R"("errors":{"frontend_error":3,"backend_panic":1}},)"
                    R"({"appVersion":"0.1.37","platform":"linux","arch":"x86_64",)"
                    R"("startedUnixSeconds":1700000100,"cleanExit":false,"nativeReadyMs":null,)"
                    R"("errors":{}}]})");
    auto read = parse_counters(text);
    ASSERT_TRUE(read) << read.error();
    // Comparing whole records catches a field that is written but not read back.
    EXPECT_EQ(*read, record);
}

TEST(CountersRecordTest, CountStopsAtTheLargestU32) {
    std::map<EventKind, uint32_t> errors;
    // A kind not yet in the map starts at 1.
    count_occurrence(errors, EventKind::capture_failed);
    EXPECT_EQ(errors.at(EventKind::capture_failed), 1u);
    // Starts at 4294967295, where one more would wrap to 0; the count must stay put.
    errors[EventKind::capture_failed] = std::numeric_limits<uint32_t>::max();
    count_occurrence(errors, EventKind::capture_failed);
    EXPECT_EQ(errors.at(EventKind::capture_failed), std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
}  // namespace tarn::diagnostics
