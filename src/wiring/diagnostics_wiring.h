// Counted from its creation on: the run record, every recorded event and any fatal error.
#pragma once

#include <functional>
#include <memory>

#include "app/command_bodies.h"
#include "diagnostics/diagnostics_commands.h"
#include "diagnostics/diagnostics_state.h"
#include "wiring/app_context.h"

namespace tarn::wiring {

struct DiagnosticsWiring {
    explicit DiagnosticsWiring(const AppContext& context);

    // Counts one occurrence; safe from any thread, and after this unit goes.
    std::function<void(diagnostics::EventKind)> recorder() const;
    void add_to(app::CommandBodies& bodies);

    std::shared_ptr<diagnostics::DiagnosticsState> state;
    diagnostics::DiagnosticsCommands commands;
};

}  // namespace tarn::wiring
