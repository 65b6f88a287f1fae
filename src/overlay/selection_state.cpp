/*
 * Helpers around the shared selection state: one text for poisoned locks, the naming of overlay
 * windows, and the disposal of picture files.
 */
#include "overlay/selection_state.h"

#include "base/format.h"

namespace tarn::overlay {

std::string lock_error_text() {
    return "Lock error: poisoned lock: another task failed inside";
}

std::string overlay_label(size_t index) {
    return index == 0 ? std::string("overlay") : fmt::format("overlay-{}", index);
}

bool is_overlay_window_label(const std::string& label) {
    return label == "overlay" || label.rfind("overlay-", 0) == 0;
}

void clear_overlay_bmp_cache(SelectionState& state) {
    auto cache = state.bmp_cache.lock();
    if (!cache) return;
    for (const auto& [label, entry] : **cache) {
        // A file that cannot be deleted holds up nothing: its entry leaves the cache with the
        // others.
        std::error_code ignored;
        std::filesystem::remove(entry.path, ignored);
    }
    (*cache)->clear();
}

}  // namespace tarn::overlay
