/*
 * Sets up the diagnostics state under the local data folder and shares it with the commands, the
 * panic hook and the recorders. The hook is installed last, once there is a state to give it.
 */
#include "wiring/diagnostics_wiring.h"

#include <string>

#include "app/app_config.h"
#include "diagnostics/panic_hook.h"

namespace tarn::wiring {

DiagnosticsWiring::DiagnosticsWiring(const AppContext& context)
    : state(diagnostics::init_diagnostics(
          {context.folders.app_local_data / "diagnostics", std::string(app::kVersion)})),
      commands(state) {
    diagnostics::install_panic_hook(state);
}

std::function<void(diagnostics::EventKind)> DiagnosticsWiring::recorder() const {
    // Captures a copy of the shared pointer, not this, so a recorder keeps the state alive by
    // itself.
    return [state = state](diagnostics::EventKind kind) { state->record_diagnostic(kind); };
}

void DiagnosticsWiring::add_to(app::CommandBodies& bodies) {
    bodies.record_diagnostic_event = [this](diagnostics::EventKind kind) {
        return commands.record_diagnostic_event(kind);
    };
    bodies.get_support_diagnostics = [this] { return commands.get_support_diagnostics(); };
}

}  // namespace tarn::wiring
