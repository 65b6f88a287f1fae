#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tarn::diagnostics {

// The kinds of counted events, in their index order 0..8.
enum class EventKind {
    frontend_error,
    unhandled_rejection,
    capture_failed,
    clipboard_failed,
    shortcut_recovery_failed,
    update_failed,
    settings_failed,
    backend_panic,
    // The pages' web process ended under them (a crash, or killed for its memory).
    web_process_terminated,
};

inline constexpr std::array<std::string_view, 9> kEventKindNames = {
    "frontend_error",           "unhandled_rejection", "capture_failed",  "clipboard_failed",
    "shortcut_recovery_failed", "update_failed",       "settings_failed", "backend_panic",
    "web_process_terminated",
};

inline std::string_view event_kind_name(EventKind kind) {
    return kEventKindNames[static_cast<size_t>(kind)];
}

inline std::optional<EventKind> event_kind_from_name(std::string_view name) {
    for (size_t i = 0; i < kEventKindNames.size(); ++i) {
        if (kEventKindNames[i] == name) return static_cast<EventKind>(i);
    }
    return std::nullopt;
}

}  // namespace tarn::diagnostics
