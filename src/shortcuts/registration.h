#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "app/command_bodies.h"
#include "app/settings_file.h"
#include "base/poisonable_lock.h"
#include "base/result.h"
#include "host/global_shortcuts.h"
#include "shortcuts/mode_handlers.h"
#include "shortcuts/output.h"

namespace tarn::shortcuts {

// Why a configured text is not bound, in the words the settings page turns into its own.
enum class FailureReason {
    invalid,  // not a key combination
    in_use,   // another application holds it
    other,
};

struct FailedShortcut {
    std::string mode;
    std::string text;
    FailureReason reason = FailureReason::other;
    // The parser's or the service's own text.
    std::string error;

    bool operator==(const FailedShortcut&) const = default;
};

// The failures of the latest pass of either kind, kept for the settings page; any thread.
class FailureRecord {
  public:
    void store(std::vector<FailedShortcut> failed);
    std::vector<FailedShortcut> latest() const;

  private:
    mutable std::mutex mutex_;
    std::vector<FailedShortcut> failed_;
};

// What one registration pass left bound. Labels read "{text} ({mode})".
struct ShortcutRegistration {
    // Every configured text registered at the end of the pass, in pass order.
    std::vector<std::string> active;
    // The labels this pass newly bound (a subset of `active`).
    std::vector<std::string> restored;
    // One message per text that failed to parse or to bind.
    std::vector<std::string> failures;
    // The same failures, one record each.
    std::vector<FailedShortcut> failed;
};

// Serialises registration passes; it guards no data. A pass that ends abnormally while holding
// it leaves it unusable for every later pass.
using RegistrationLock = base::PoisonableMutex<std::monostate>;

// Everything a registration pass works with.
struct RegistrationContext {
    host::GlobalShortcuts& service;
    // Reads the saved hotkeys anew on every pass.
    std::function<app::CaptureHotkeys()> load_hotkeys;
    ModeHandlers handlers;
    RegistrationLock& lock;
    Output output;
    // Where every pass leaves its failures; none when nobody asks for them.
    FailureRecord* failure_record = nullptr;
};

inline constexpr const char* kLockUnavailable = "Global shortcut registration lock is unavailable";

// True when this call bound the combination, false when it was registered already (with
// whatever handler), or the service's error text.
Result<bool> ensure_shortcut(host::GlobalShortcuts& service, const host::Shortcut& shortcut,
                             const host::ShortcutHandler& handler);

// Binds every configured text that is not registered yet; removes nothing. Does not take the
// lock. Fails when no text is active.
Result<ShortcutRegistration> register_capture_shortcuts(const RegistrationContext& context);

// The additive pass, under the lock.
Result<ShortcutRegistration> register_shortcuts_guarded(const RegistrationContext& context);

// Removes every registration and binds everything again from the saved settings, under the lock
// from the removal to the summary; answers the summary.
Result<std::string> refresh_global_shortcuts(const RegistrationContext& context);

std::string shortcut_summary(const ShortcutRegistration& registration);

// Body of the command "register_global_shortcuts": the refresh's summary as a JSON string.
app::Reply register_global_shortcuts(const RegistrationContext& context);

// Body of the command "get_global_shortcut_failures": the latest pass's failures as a list of
// {mode, shortcut, reason ("invalid", "in_use" or "other"), error}.
app::Reply get_global_shortcut_failures(const FailureRecord& record);

}  // namespace tarn::shortcuts
