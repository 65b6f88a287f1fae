#pragma once

#include <memory>

#include "app/command_bodies.h"
#include "diagnostics/diagnostics_state.h"

namespace tarn::diagnostics {

// The bodies of the page commands "record_diagnostic_event" and "get_support_diagnostics".
class DiagnosticsCommands {
  public:
    explicit DiagnosticsCommands(std::shared_ptr<DiagnosticsState> state)
        : state_(std::move(state)) {}

    // Null also when the occurrence could not be counted: the page has nothing to do about it.
    app::Reply record_diagnostic_event(EventKind kind);
    // The support text as one JSON string.
    app::Reply get_support_diagnostics();

    void add_to(app::CommandBodies& bodies);

  private:
    std::shared_ptr<DiagnosticsState> state_;
};

}  // namespace tarn::diagnostics
