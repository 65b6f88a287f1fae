#pragma once

#include <string_view>

#include "base/result.h"
#include "diagnostics/counters_record.h"

namespace tarn::diagnostics {

// The strict reader of counters.json. Accepts exactly the document this program writes (or the
// same records as arrays of their field values), with any key order and surrounding whitespace.
// Any other key, a missing key, a repeated key, a wrong type or a number out of range rejects the
// whole text, with an error that names the place. A key repeated in a run's errors map is no
// fault: its last value counts.
Result<Record> parse_counters(std::string_view text);

// The rules a record read from disk must also meet before it is kept.
Status validate_counters(const Record& record);

}  // namespace tarn::diagnostics
