#pragma once

#include <string>

#include "diagnostics/counters_record.h"

namespace tarn::diagnostics {

// The text the user copies for support: the record with the persistence flag, printed with
// two-space indentation and the keys of every object in ascending byte order.
std::string support_diagnostics_text(const Record& record, bool persistence_available);

}  // namespace tarn::diagnostics
