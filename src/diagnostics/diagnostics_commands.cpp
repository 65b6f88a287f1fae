#include "diagnostics/diagnostics_commands.h"

#include <string>

namespace tarn::diagnostics {

app::Reply DiagnosticsCommands::record_diagnostic_event(EventKind kind) {
    state_->record_diagnostic(kind);
    return app::reply_null();
}

app::Reply DiagnosticsCommands::get_support_diagnostics() {
    auto text = state_->support_diagnostics();
    if (!text) return std::move(text).take_error();
    return app::reply_json(base::Json(std::move(text).value()));
}

void DiagnosticsCommands::add_to(app::CommandBodies& bodies) {
    bodies.record_diagnostic_event = [this](EventKind kind) {
        return record_diagnostic_event(kind);
    };
    bodies.get_support_diagnostics = [this] { return get_support_diagnostics(); };
}

}  // namespace tarn::diagnostics
