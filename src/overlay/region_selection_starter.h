#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/result.h"

namespace tarn::overlay {

inline constexpr const char* kNativeSelectorVariable = "TARN_WINDOWS_NATIVE_SELECTOR";

// One way of letting the user select a region.
class RegionSelectionStarter {
  public:
    virtual ~RegionSelectionStarter() = default;
    virtual Status start() = 0;
};

// "1", or "true" in any ASCII case; anything else (spaces around it too) or an unset variable
// selects the overlays.
bool native_selector_switched_on(const std::optional<std::string>& value);

struct RegionSelectionRoutes {
    // The back end's own selector window: starts on a thread of its own and answers at once.
    RegionSelectionStarter& native;
    // The overlay pages; empty while the build has none.
    std::function<Status()> overlays;
    // The switch's value at the moment of the start.
    std::function<std::optional<std::string>()> read_switch;
    std::function<void(const std::string&)> err_line;
};

// "start_region_selection": the native selector when the switch asks for it (the main window
// stays as it is), else the overlays.
Status start_region_selection(const RegionSelectionRoutes& routes);

// The switch read from the environment.
std::optional<std::string> native_selector_switch_from_environment();

}  // namespace tarn::overlay
