// What a selection session is doing, as the rest of the program asks it.
#include "overlay/selection_session.h"

#include "base/format.h"
#include "overlay/overlay_pictures.h"

namespace tarn::overlay {

Result<bool> selector_session_active(SelectionState& state) {
    auto session = state.session.lock();
    if (!session) return fail(lock_error_text());
    // True from the reservation on, so also in the phase "starting", before an overlay is up.
    return (*session)->has_value();
}

bool overlays_active(SelectionState& state) {
    auto metadata = state.metadata.lock();
    // The plan is stored during the start and cleared by the session's end, so it stands for the
    // overlays here.
    return metadata && !(*metadata)->empty();
}

std::optional<std::string> read_selector_mode(SelectionState& state) {
    auto mode = state.mode.lock();
    // A poisoned lock reads the same as no stored mode; get_overlay_mode tells the two apart.
    if (!mode) return std::nullopt;
    return **mode;
}

Result<std::string> get_overlay_mode(SelectionState& state) {
    auto mode = state.mode.lock();
    if (!mode) return fail(lock_error_text());
    return (*mode)->value_or("region");
}

size_t hide_stale_overlay_windows(host::Windows& windows, const LogLine& err_line) {
    size_t found = 0;
    for (const std::string& label : windows.labels()) {
        if (!is_overlay_window_label(label) || !windows.is_visible(label)) continue;
        // Counted before the hide is tried, so a window that fails to hide still makes the session
        // start wait.
        ++found;
        if (auto hidden = windows.hide(label); !hidden) {
            err_line(fmt::format("[overlay/cleanup] failed to hide stale overlay window {}: {}",
                                 label, hidden.error()));
        }
    }
    return found;
}

}  // namespace tarn::overlay
