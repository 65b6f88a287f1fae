/*
 * Registers one synchronous handler for each window command, driven by two tables that pair a
 * command name with a member function of Windows. A handler takes its window from the call's
 * label, not from arguments, and answers null for an action or a boolean for a query. The handlers
 * keep a reference to `windows`, so it must outlive their use.
 */
#include "host/services/window_service.h"

#include <algorithm>
#include <iterator>

namespace tarn::host::services {
namespace {

using Action = Status (Windows::*)(const std::string&);
using Query = bool (Windows::*)(const std::string&);

}  // namespace

void register_window_service(ServiceRegistry& registry, Windows& windows, HoldForward hold) {
    const std::pair<const char*, Action> actions[] = {
        {"window.show", &Windows::show},
        {"window.unminimize", &Windows::unminimize},
        {"window.set_focus", &Windows::set_focus},
        {"window.minimize", &Windows::minimize},
        {"window.toggle_maximize", &Windows::toggle_maximize},
        {"window.internal_toggle_maximize", &Windows::toggle_maximize},
        {"window.close", &Windows::close},
        {"window.start_dragging", &Windows::start_dragging},
    };
    // Compared by member pointer, not by name: "window.show" matches and goes through `hold`,
    // "window.close" does not.
    const Action forward[] = {&Windows::show, &Windows::unminimize, &Windows::set_focus};
    for (const auto& [name, action] : actions) {
        const bool brings_forward = std::find(std::begin(forward), std::end(forward), action) !=
                                    std::end(forward);
        registry.add_sync(name, [&windows, action, brings_forward,
                                 hold](const ServiceCall& call) -> Result<base::Json> {
            // With no `hold` set, the action runs at once. When `hold` answers true the page gets
            // null straight away, and the callback has its own copy of the label because it may
            // run after `call` is gone.
            if (brings_forward && hold &&
                hold(call.window_label, [&windows, action, label = call.window_label] {
                    (void)(windows.*action)(label);
                })) {
                return base::Json(nullptr);
            }
            // A page acts on its own window only; the label comes from the host.
            if (auto done = (windows.*action)(call.window_label); !done) {
                return std::move(done).take_error();
            }
            return base::Json(nullptr);
        });
    }
    const std::pair<const char*, Query> queries[] = {
        {"window.is_visible", &Windows::is_visible},
        {"window.is_minimized", &Windows::is_minimized},
        {"window.is_focused", &Windows::is_focused},
        {"window.is_maximized", &Windows::is_maximized},
    };
    for (const auto& [name, query] : queries) {
        registry.add_sync(name, [&windows, query](const ServiceCall& call) -> Result<base::Json> {
            return base::Json((windows.*query)(call.window_label));
        });
    }
}

}  // namespace tarn::host::services
