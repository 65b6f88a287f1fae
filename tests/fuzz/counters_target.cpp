// The strict reader of the diagnostics counters file.
#include "diagnostics/counters_reader.h"
#include "fuzz_target.h"

namespace tarn::fuzz {
namespace {

void run(const std::string& input) {
    auto record = diagnostics::parse_counters(input);
    if (!record) {
        // A refusal has to begin with this prefix, or require aborts the whole run; rewording the
        // reader's errors means changing it here too.
        require(record.error().starts_with("Invalid counters file: "), "errors have their form");
        return;
    }
    (void)diagnostics::validate_counters(*record);
}

std::vector<std::string> seeds() {
    const std::string run =
        R"({"appVersion":"1.2.3","platform":"linux","arch":"x86_64","startedUnixSeconds":5,)"
        R"("cleanExit":true,"nativeReadyMs":7,"errors":{"capture_failed":2}})";
    // An empty list, one run and two runs cover the object form. The last seed uses arrays in
    // place of objects, with a start time of 18446744073709551615, the largest unsigned 64-bit
    // number.
    return {
        R"({"schemaVersion":1,"runs":[]})",
        R"({"schemaVersion":1,"runs":[)" + run + "]}",
        R"({"schemaVersion":1,"runs":[)" + run + "," + run + "]}",
        R"([1,[["1.2.3","linux","aarch64",18446744073709551615,false,null,{}]]])",
    };
}

}  // namespace

FuzzTarget counters_target() {
    return {"counters", seeds(), true, run};
}

}  // namespace tarn::fuzz
