/*
 * Routes a request to select a region: the switch is read anew at each start, and its value picks
 * the native selector or else the overlay pages. The status of the chosen route goes back to the
 * caller unchanged.
 */
#include "overlay/region_selection_starter.h"

#include <cstdlib>

namespace tarn::overlay {

bool native_selector_switched_on(const std::optional<std::string>& value) {
    if (!value) return false;
    if (*value == "1") return true;
    if (value->size() != 4) return false;
    static constexpr char kTrue[] = "true";
    for (size_t i = 0; i < 4; ++i) {
        char c = (*value)[i];
        // Lowered by hand for A to Z, so the locale plays no part: "TrUe" matches, while "true "
        // already failed on its length of five.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kTrue[i]) return false;
    }
    return true;
}

Status start_region_selection(const RegionSelectionRoutes& routes) {
    if (routes.err_line) routes.err_line("[selector/start] command requested region selection");
    if (native_selector_switched_on(routes.read_switch ? routes.read_switch() : std::nullopt)) {
        return routes.native.start();
    }
    if (!routes.overlays) return fail("Region selection is not available in this build yet");
    return routes.overlays();
}

std::optional<std::string> native_selector_switch_from_environment() {
    const char* value = std::getenv(kNativeSelectorVariable);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace tarn::overlay
