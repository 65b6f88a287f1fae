#include "app/web_process_gone.h"

#include "base/format.h"

namespace tarn::app {

void on_web_process_gone(const WebProcessGoneDeps& deps, const std::string& reason) {
    // Before anything else: a capture from now on waits for the reloaded page.
    deps.page_events.page_loading();
    deps.err(fmt::format("[webview] the pages' web process {}; loading every page anew", reason));
    if (deps.record) deps.record(diagnostics::EventKind::web_process_terminated);
    deps.quit.page_gone();
    if (deps.end_selection) deps.end_selection();
}

}  // namespace tarn::app
