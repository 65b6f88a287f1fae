#pragma once

#include <memory>

#include "base/command_reply.h"
#include "diagnostics/diagnostics_state.h"

namespace tarn::diagnostics {

// The bodies of the page commands "record_diagnostic_event" and "get_support_diagnostics".
class DiagnosticsCommands {
  public:
    explicit DiagnosticsCommands(std::shared_ptr<DiagnosticsState> state)
        : state_(std::move(state)) {}

    // Null also when the occurrence could not be counted: the page has nothing to do about it.
    base::Reply record_diagnostic_event(EventKind kind);
    // The support text as one JSON string.
    base::Reply get_support_diagnostics();

  private:
    std::shared_ptr<DiagnosticsState> state_;
};

}  // namespace tarn::diagnostics
