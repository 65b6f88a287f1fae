#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/rgba_image.h"
#include "capture/frozen_region.h"
#include "host/overlay_surfaces.h"
#include "overlay/selection_state.h"

namespace tarn::overlay {

// One overlay's frozen picture of its monitor.
struct OverlayPicture {
    std::string label;
    OverlayMetadata place;
    std::shared_ptr<const base::RgbaImage> picture;
};

using OverlayPlan = std::map<std::string, OverlayMetadata>;

// Each planned overlay's part of the session's capture.
Result<std::vector<OverlayPicture>> crop_overlay_pictures(SelectionState& state,
                                                          const OverlayPlan& plan);

// Writes one BMP file per picture into the private `folder` and then fills the cache with them;
// on a failure no file of this call is left. Nothing is written or cached once the session has
// ended. Failures: "BMP pixel data is too large", "BMP file is too large", "Failed to create
// overlay BMP {}: {}", "Lock error: {}".
Status write_overlay_bmps(SelectionState& state, uint64_t session,
                          const std::vector<OverlayPicture>& pictures,
                          const std::filesystem::path& folder);

// The frozen picture each overlay of the running session shows, at its monitor's place, read
// from the windows before the session ends. Failures: "No selection session is open", the
// window's own text, "Lock error: {}".
Result<std::vector<capture::FrozenMonitor>> read_frozen_monitor_pictures(
    SelectionState& state, host::OverlaySurfaces& surfaces);

// Deletes the overlay picture files that an earlier run left in `folder`.
void remove_leftover_overlay_bmps(const std::filesystem::path& folder);

}  // namespace tarn::overlay
