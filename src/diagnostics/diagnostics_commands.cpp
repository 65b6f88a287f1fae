/*
 * Passes each page command on to the shared DiagnosticsState and turns the outcome into a reply:
 * null, a JSON string or the state's error.
 */
#include "diagnostics/diagnostics_commands.h"

#include <string>

namespace tarn::diagnostics {

base::Reply DiagnosticsCommands::record_diagnostic_event(EventKind kind) {
    state_->record_diagnostic(kind);
    return base::reply_null();
}

base::Reply DiagnosticsCommands::get_support_diagnostics() {
    auto text = state_->support_diagnostics();
    if (!text) return std::move(text).take_error();
    return base::reply_json(base::Json(std::move(text).value()));
}

}  // namespace tarn::diagnostics
