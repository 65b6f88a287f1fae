/*
 * Binds the saved hotkey texts to their mode handlers and reports what worked. A pass loads the
 * settings, parses each text, binds those not yet registered, and sorts the outcomes into active
 * labels, newly bound labels and failures. The guarded pass and the refresh both run that pass
 * under the registration lock, the refresh after clearing all bindings. The failure record has its
 * own mutex, so the settings page can read it without waiting for a pass.
 */
#include "shortcuts/registration.h"

#include <utility>

#include "base/format.h"
#include "base/json.h"
#include "shortcuts/parse_shortcut.h"

namespace tarn::shortcuts {
namespace {

// The order must match app::kCaptureModes and the handler array, because one index serves all
// three; `mode` must be below 5. The array holds pointers into `hotkeys`, so the returned
// reference outlives the array but not the settings object.
const std::vector<std::string>& hotkeys_of(const app::CaptureHotkeys& hotkeys, size_t mode) {
    const std::array<const std::vector<std::string>*, 5> lists = {
        &hotkeys.fullscreen, &hotkeys.monitor, &hotkeys.region, &hotkeys.window,
        &hotkeys.scrolling};
    return *lists[mode];
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) joined += separator;
        joined += parts[i];
    }
    return joined;
}

FailureReason reason_of_service_error(std::string_view error) {
    // The service reports errors as text only, so a known phrase anywhere in it decides the
    // reason.
    return error.find(host::kHeldByAnotherApplication) != std::string_view::npos
               ? FailureReason::in_use
               : FailureReason::other;
}

const char* reason_word(FailureReason reason) {
    switch (reason) {
        case FailureReason::invalid:
            return "invalid";
        case FailureReason::in_use:
            return "in_use";
        case FailureReason::other:
            break;
    }
    return "other";
}

}  // namespace

void FailureRecord::store(std::vector<FailedShortcut> failed) {
    std::lock_guard lock(mutex_);
    // Replaces the whole list, so a failure that a later pass has cured disappears.
    failed_ = std::move(failed);
}

std::vector<FailedShortcut> FailureRecord::latest() const {
    std::lock_guard lock(mutex_);
    // The copy is made while the lock is held, so the caller can use it while another pass stores
    // its own.
    return failed_;
}

Result<bool> ensure_shortcut(host::GlobalShortcuts& service, const host::Shortcut& shortcut,
                             const host::ShortcutHandler& handler) {
    // This check makes repeated passes additive: an existing binding keeps its handler and does
    // not count as restored.
    if (service.is_registered(shortcut)) return false;
    if (auto registered = service.register_shortcut(shortcut, handler); !registered) {
        return std::move(registered).take_error();
    }
    return true;
}

Result<ShortcutRegistration> register_capture_shortcuts(const RegistrationContext& context) {
    const app::CaptureHotkeys hotkeys = context.load_hotkeys();
    ShortcutRegistration registration;
    for (size_t mode = 0; mode < app::kCaptureModes.size(); ++mode) {
        const char* word = app::kCaptureModes[mode];
        for (const std::string& text : hotkeys_of(hotkeys, mode)) {
            auto parsed = parse_shortcut(text);
            if (!parsed) {
                registration.failures.push_back(fmt::format("{}: {}", word, parsed.error()));
                registration.failed.push_back({word, text, FailureReason::invalid, parsed.error()});
                // One bad text costs only itself; the remaining texts and modes are still tried.
                continue;
            }
            std::string label = fmt::format("{} ({})", text, word);
            auto bound = ensure_shortcut(context.service, *parsed, context.handlers[mode]);
            if (!bound) {
                registration.failures.push_back(
                    fmt::format("{} ({}): {}", word, text, bound.error()));
                registration.failed.push_back(
                    {word, text, reason_of_service_error(bound.error()), bound.error()});
                continue;
            }
            // The label is copied here first because the next line moves it away.
            if (*bound) registration.restored.push_back(label);
            registration.active.push_back(std::move(label));
        }
    }
    // Stored before the check below, so the failures are on record even when the pass itself
    // fails. A pass without failures stores an empty list and so clears the record.
    if (context.failure_record) context.failure_record->store(registration.failed);
    // Also reached when no hotkey is configured at all; the error list in the message is then
    // empty.
    if (registration.active.empty()) {
        return fail(fmt::format("No global shortcuts are active. Errors: {}",
                                join(registration.failures, " | ")));
    }
    return registration;
}

Result<ShortcutRegistration> register_shortcuts_guarded(const RegistrationContext& context) {
    auto guard = context.lock.lock();
    if (!guard) return fail(kLockUnavailable);
    return register_capture_shortcuts(context);
}

Result<std::string> refresh_global_shortcuts(const RegistrationContext& context) {
    context.output.out("Refreshing global shortcuts from saved settings...");
    // Held until this function returns, so no watchdog pass can bind keys between the removal and
    // the new bindings.
    auto guard = context.lock.lock();
    if (!guard) return fail(kLockUnavailable);
    if (auto cleared = context.service.unregister_all(); !cleared) {
        // Leaving here skips the pass, so the failure record still shows the previous one.
        return fail(fmt::format("Failed to clear existing shortcuts: {}", cleared.error()));
    }
    // The unguarded pass is called because this function already holds the lock that
    // register_shortcuts_guarded would take.
    auto registration = register_capture_shortcuts(context);
    if (!registration) return std::move(registration).take_error();
    std::string summary = shortcut_summary(*registration);
    context.output.out(summary);
    return summary;
}

std::string shortcut_summary(const ShortcutRegistration& registration) {
    // With two bound texts this reads "Active global shortcuts: ctrl+a (fullscreen), ctrl+b
    // (monitor)"; the failed part is added only when there is one.
    std::string summary =
        fmt::format("Active global shortcuts: {}", join(registration.active, ", "));
    if (!registration.failures.empty()) {
        summary += fmt::format(". Failed: {}", join(registration.failures, " | "));
    }
    return summary;
}

app::Reply register_global_shortcuts(const RegistrationContext& context) {
    auto summary = refresh_global_shortcuts(context);
    if (!summary) return std::move(summary).take_error();
    return app::reply_json(base::Json(*summary));
}

app::Reply get_global_shortcut_failures(const FailureRecord& record) {
    // Created as an array explicitly, so an empty record answers an empty list and not null.
    base::Json list = base::Json::array();
    for (const FailedShortcut& failed : record.latest()) {
        list.push_back({{"mode", failed.mode},
                        {"shortcut", failed.text},
                        {"reason", reason_word(failed.reason)},
                        {"error", failed.error}});
    }
    return app::reply_json(list);
}

}  // namespace tarn::shortcuts
