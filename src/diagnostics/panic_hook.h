#pragma once

#include <memory>

#include "diagnostics/diagnostics_state.h"

namespace tarn::diagnostics {

// Makes every fatal error that reaches std::terminate, on any thread, count as backend_panic in
// `state` before the handler that was installed before runs (which still writes its message and
// ends the process). Installing again only changes the state counted into.
void install_panic_hook(std::shared_ptr<DiagnosticsState> state);

}  // namespace tarn::diagnostics
