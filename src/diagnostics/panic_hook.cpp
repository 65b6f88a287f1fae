#include "diagnostics/panic_hook.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <utility>

namespace tarn::diagnostics {
namespace {

struct Hook {
    std::shared_ptr<DiagnosticsState> state;
    std::terminate_handler previous;
};

// Never freed: a thread may terminate while static objects are being destroyed at exit.
std::atomic<Hook*> installed_hook{nullptr};

// A fatal error inside the counting itself must go straight on to the previous handler.
thread_local bool counting = false;

[[noreturn]] void on_terminate() {
    Hook* hook = installed_hook.load(std::memory_order_acquire);
    if (hook != nullptr && !counting) {
        counting = true;
        hook->state->record_panic();
    }
    if (hook != nullptr && hook->previous != nullptr) hook->previous();
    std::abort();
}

}  // namespace

void install_panic_hook(std::shared_ptr<DiagnosticsState> state) {
    Hook* earlier = installed_hook.load(std::memory_order_acquire);
    const std::terminate_handler current = std::get_terminate();
    auto* hook =
        new Hook{std::move(state),
                 current == on_terminate && earlier != nullptr ? earlier->previous : current};
    installed_hook.store(hook, std::memory_order_release);
    std::set_terminate(on_terminate);
}

}  // namespace tarn::diagnostics
